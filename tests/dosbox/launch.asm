; A stand-in for the game's launcher of add-on modules, for the tests run under a DOS emulator.
;   LAUNCH GAMEDIR TITLE
; reads GAMEDIR\3RDPARTY.DAT as the game does: the data up to the first Ctrl-Z, lines by the rules
; of DOS text files (a CR ends a line, an LF right after it belongs to the line end, an LF anywhere
; else is a character of the line), entries as pairs of a command line and a title line. It runs
; the command line of the first entry whose title line is TITLE: the program up to the first
; space, the rest as its command tail. Written to standard output, one line each:
;   RUN COMMAND LINE      the entry found, then what the program itself writes, then
;   EXIT NN               its exit status in hexadecimal, or
;   EXEC ERROR NN         the DOS error of the EXEC call;
; or NO ENTRY when no title line matches, or LIST ERR NN when the list cannot be opened.
        cpu     8086
        org     100h

list_size   equ 30000

start:
        mov     sp, stack_top
        ; Give the memory past this program back, so that the program it runs fits.
        mov     ah, 4Ah
        mov     bx, 1000h
        int     21h

        ; The game directory, and the title after it.
        mov     si, 81h
        xor     bx, bx
        mov     bl, [80h]
        mov     byte [81h + bx], 0
        call    skip_spaces
        mov     di, list_path
.dir:   lodsb
        cmp     al, ' '
        je      .dir_end
        or      al, al
        jz      .dir_end
        stosb
        jmp     .dir
.dir_end:
        dec     si
        cmp     di, list_path
        je      .add_sep
        cmp     byte [di - 1], '\'
        je      .has_sep
        cmp     byte [di - 1], '/'
        je      .has_sep
.add_sep:
        mov     al, '\'
        stosb
.has_sep:
        push    si
        mov     si, list_name
.name:  lodsb
        stosb
        or      al, al
        jnz     .name
        pop     si
        call    skip_spaces
        mov     [title], si
        mov     di, si
        xor     al, al
        mov     cx, 0FFFFh
        repne   scasb
        sub     di, si
        dec     di
        mov     [title_length], di

        ; The whole list, up to the first Ctrl-Z.
        mov     ax, 3D00h
        mov     dx, list_path
        int     21h
        jc      list_failed
        mov     bx, ax
        xor     di, di              ; bytes read so far
.read:  mov     ah, 3Fh
        mov     cx, list_size
        sub     cx, di
        jz      .read_end
        lea     dx, [list + di]
        int     21h
        jc      list_failed
        or      ax, ax
        jz      .read_end
        add     di, ax
        jmp     .read
.read_end:
        mov     ah, 3Eh
        int     21h
        mov     cx, di
        lea     ax, [list + di]
        mov     [data_end], ax
        mov     di, list
        mov     al, 1Ah
        jcxz    .pairs
        repne   scasb
        jne     .pairs
        dec     di
        mov     [data_end], di
.pairs:

        ; The pairs of lines.
        mov     si, list
.pair:  cmp     si, [data_end]
        jae     no_entry
        call    take_line           ; the command line
        mov     [command], bx
        mov     [command_length], cx
        cmp     si, [data_end]
        ja      no_entry
        call    take_line           ; the title line
        cmp     cx, [title_length]
        jne     .pair
        push    si
        mov     si, bx
        mov     di, [title]
        repe    cmpsb
        pop     si
        jne     .pair
        jmp     run_entry

; The line at SI: BX its start, CX its length; SI after its line end (or past the end of the data).
take_line:
        mov     bx, si
.scan:  cmp     si, [data_end]
        jae     .last
        cmp     byte [si], 13
        je      .cr
        inc     si
        jmp     .scan
.cr:    mov     cx, si
        sub     cx, bx
        inc     si
        cmp     si, [data_end]
        jae     .done
        cmp     byte [si], 10
        jne     .done
        inc     si
.done:  ret
.last:  mov     cx, si
        sub     cx, bx
        inc     si                  ; past the end: no line follows
        ret

skip_spaces:
        cmp     byte [si], ' '
        jne     .done
        inc     si
        jmp     skip_spaces
.done:  ret

list_failed:
        push    ax
        mov     si, list_error
        call    write_z
        pop     ax
        call    write_hex
        call    write_crlf
        jmp     finish

no_entry:
        mov     si, none_found
        call    write_z
        jmp     finish

run_entry:
        mov     si, run_label
        call    write_z
        mov     dx, [command]
        mov     cx, [command_length]
        call    write_out
        call    write_crlf
        ; The program: up to the first space.
        mov     si, [command]
        mov     cx, [command_length]
        mov     di, program
.prog:  jcxz    .prog_end
        lodsb
        cmp     al, ' '
        je      .prog_space
        stosb
        dec     cx
        jmp     .prog
.prog_space:
        dec     si
.prog_end:
        mov     byte [di], 0
        ; The rest, its leading space included, as the command tail.
        cmp     cx, 126
        jbe     .tail_fits
        mov     cx, 126
.tail_fits:
        mov     [command_tail], cl
        mov     di, command_tail + 1
        rep     movsb
        mov     byte [di], 13

        mov     word [exec_block + 2], command_tail
        mov     [exec_block + 4], cs
        mov     word [exec_block + 6], 5Ch
        mov     [exec_block + 8], cs
        mov     word [exec_block + 10], 6Ch
        mov     [exec_block + 12], cs
        mov     [saved_sp], sp
        mov     ax, 4B00h
        mov     dx, program
        mov     bx, exec_block
        int     21h
        cli
        mov     sp, cs
        mov     ss, sp
        mov     sp, [cs:saved_sp]
        sti
        push    cs
        pop     ds
        push    cs
        pop     es
        jc      .exec_failed
        mov     ah, 4Dh
        int     21h
        push    ax
        mov     si, exit_label
        call    write_z
        pop     ax
        call    write_hex
        call    write_crlf
        jmp     finish
.exec_failed:
        push    ax
        mov     si, exec_error
        call    write_z
        pop     ax
        call    write_hex
        call    write_crlf

finish:
        mov     ax, 4C00h
        int     21h

%include "dos_io.inc"

list_name   db  "3RDPARTY.DAT", 0
list_error  db  "LIST ERR ", 0
none_found  db  "NO ENTRY", 13, 10, 0
run_label   db  "RUN ", 0
exit_label  db  "EXIT ", 0
exec_error  db  "EXEC ERROR ", 0

exec_block  dw  0, 0, 0, 0, 0, 0, 0
saved_sp    dw  0
title       dw  0
title_length dw 0
command     dw  0
command_length dw 0
data_end    dw  0

list_path   times 300 db 0
program     times 300 db 0
command_tail times 130 db 0
            times 512 db 0
stack_top:
list        equ $
