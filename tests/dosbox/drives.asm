; A probe of the drives DOS shows, for the tests run under a DOS emulator.
;   DRIVES LETTERS
; For each drive letter of LETTERS (such as CDE) writes one line to standard output:
;   D NONE                there is no drive D:
;   D TEXT                D:\WHO holds TEXT (the tests put into each folder a WHO naming it)
;   D ERR NN              there is a drive D:, but D:\WHO cannot be opened (DOS error NN)
        cpu     8086
        org     100h

who_size    equ 64

start:
        mov     si, 81h
        xor     bx, bx
        mov     bl, [80h]
        mov     byte [81h + bx], 0
.letter:
        lodsb
        or      al, al
        jz      .done
        cmp     al, ' '
        je      .letter
        and     al, 0DFh            ; upper case
        mov     [line_letter], al
        mov     [who_path], al
        push    si
        call    probe
        pop     si
        jmp     .letter
.done:  mov     ax, 4C00h
        int     21h

; Writes the line of the drive in [line_letter].
probe:
        mov     dx, line_letter
        mov     cx, 2
        call    write_out
        ; Free space fails with AX = FFFFh for a drive that is not there.
        mov     dl, [line_letter]
        sub     dl, 'A' - 1
        mov     ah, 36h
        int     21h
        cmp     ax, 0FFFFh
        jne     .there
        mov     si, none
        call    write_z
        jmp     .end
.there: mov     ax, 3D00h
        mov     dx, who_path
        int     21h
        jc      .failed
        mov     bx, ax
        mov     ah, 3Fh
        mov     cx, who_size
        mov     dx, who
        int     21h
        jc      .failed
        mov     cx, ax
        mov     ah, 3Eh
        int     21h
        mov     dx, who
        call    write_out
        jmp     .end
.failed:
        push    ax
        mov     si, error
        call    write_z
        pop     ax
        call    write_hex
.end:   call    write_crlf
        ret

%include "dos_io.inc"

line_letter db  '?', ' '
who_path    db  '?:\WHO', 0
none        db  'NONE', 0
error       db  'ERR ', 0
who         times who_size db 0
