; A stand-in for the add-on module's program, for the tests run under a DOS emulator. Written to
; standard output, one line each:
;   TAIL[...]             the command tail it was started with, between the brackets
;   CFG PATH HEX          the settings file in the directory it was started from, and its bytes
;   LIST PATH HEX         the list in the game directory given last on its command tail
; where HEX is each byte read in two hexadecimal digits, or "ERR NN" with the DOS error when the
; file cannot be opened. Ends with status 0.
        cpu     8086
        org     100h

start:
        ; The command tail.
        mov     si, tail_label
        call    write_z
        mov     dx, 81h
        xor     cx, cx
        mov     cl, [80h]
        call    write_out
        mov     si, tail_end
        call    write_z

        ; Its own full name follows the environment's strings: NUL NUL, a count, then the name.
        push    ds
        mov     ax, [2Ch]
        mov     ds, ax
        xor     si, si
.env:   cmp     word [si], 0
        je      .env_end
        inc     si
        jmp     .env
.env_end:
        add     si, 4
        mov     di, file_name
        mov     bx, di              ; where the name of the file goes: after the last backslash
.copy:  lodsb
        mov     [es:di], al
        inc     di
        cmp     al, '\'
        jne     .not_sep
        mov     bx, di
.not_sep:
        or      al, al
        jnz     .copy
        pop     ds
        mov     di, bx
        mov     si, cfg_name
        call    append_z
        mov     si, cfg_label
        call    write_z
        call    dump_file

        ; The game directory: the last word of the command tail.
        xor     bx, bx
        mov     bl, [80h]
        add     bx, 81h             ; the end of the tail
.trim:  cmp     bx, 81h
        je      .word_found
        cmp     byte [bx - 1], ' '
        jne     .word_found
        dec     bx
        jmp     .trim
.word_found:
        mov     si, bx
.back:  cmp     si, 81h
        je      .word_start
        cmp     byte [si - 1], ' '
        je      .word_start
        dec     si
        jmp     .back
.word_start:
        mov     di, file_name
.word:  cmp     si, bx
        je      .word_done
        movsb
        jmp     .word
.word_done:
        cmp     di, file_name
        je      .add_sep
        cmp     byte [di - 1], '\'
        je      .has_sep
        cmp     byte [di - 1], '/'
        je      .has_sep
.add_sep:
        mov     byte [di], '\'
        inc     di
.has_sep:
        mov     si, list_name
        call    append_z
        mov     si, list_label
        call    write_z
        call    dump_file

        mov     ax, 4C00h
        int     21h

; Copies the NUL-terminated text at SI to DI, the NUL included.
append_z:
        lodsb
        stosb
        or      al, al
        jnz     append_z
        ret

; Writes file_name, a space and the bytes of that file in hexadecimal (or ERR and the error), and
; CR LF.
dump_file:
        mov     si, file_name
        call    write_z
        mov     si, space
        call    write_z
        mov     ax, 3D00h
        mov     dx, file_name
        int     21h
        jc      .failed
        mov     bx, ax
.read:  mov     ah, 3Fh
        mov     cx, buffer_size
        mov     dx, buffer
        int     21h
        jc      .read_failed
        or      ax, ax
        jz      .end
        mov     cx, ax
        mov     si, buffer
.byte:  lodsb
        call    write_hex
        loop    .byte
        jmp     .read
.read_failed:
        push    ax
        mov     ah, 3Eh
        int     21h
        pop     ax
        jmp     .failed
.end:   mov     ah, 3Eh
        int     21h
        call    write_crlf
        ret
.failed:
        push    ax
        mov     si, error_label
        call    write_z
        pop     ax
        call    write_hex
        call    write_crlf
        ret

%include "dos_io.inc"

tail_label  db  "TAIL[", 0
tail_end    db  "]", 13, 10, 0
cfg_label   db  "CFG ", 0
list_label  db  "LIST ", 0
error_label db  "ERR ", 0
space       db  " ", 0
cfg_name    db  "BTQ.CFG", 0
list_name   db  "3RDPARTY.DAT", 0

buffer_size equ 512
file_name   equ $
buffer      equ file_name + 300
