// The .COM's first instructions, at 100h. DOS has loaded the file after the PSP and set CS, DS, ES
// and SS to the PSP's segment; the program's whole memory block is ours.
//
// First, in code that any 8086 runs, a check for a 386 or later: the rest of the program is 16-bit
// code as g++ makes it for a 386 and would crash an older CPU. Then the memory block is shrunk to
// the image and its stacks (DOS function 4Ah), the stack is set at its top, and the program's entry
// runs. Too little memory gives one line and exit code 1, never a crash.
        .code16
        .section .text.start, "ax", @progbits
        .globl  Start
Start:
        // 8086 only from here to CpuIs386 (tools/check_real_mode_image.sh holds it to that).
        pushf                           // the flags as DOS left them
        pushf                           // an 8086 or 8088 keeps bits 12-15 of FLAGS set
        pop     %ax
        and     $0x0FFF, %ax
        push    %ax
        popf
        pushf
        pop     %ax
        and     $0xF000, %ax
        cmp     $0xF000, %ax
        je      CpuTooOld
        mov     $0x4000, %ax            // a 286 in real mode keeps them clear; a 386 can set NT
        push    %ax
        popf
        pushf
        pop     %ax
        test    $0x4000, %ax
        jz      CpuTooOld
        popf
        jmp     CpuIs386
CpuTooOld:
        popf
        mov     $CpuMessage, %dx
        mov     $0x09, %ah              // DOS: write a '$'-ended string
        int     $0x21
        mov     $0x4C01, %ax
        int     $0x21
CpuIs386:
        // From here on a 386 runs it.
        cld
        movw    %cs:2, %ax              // PSP 02h: the segment just past our memory block
        movw    %cs, %bx
        subw    %bx, %ax                // paragraphs we were given
        cmpw    $ProgramParagraphs, %ax
        jb      MemoryTooSmall
        movw    $ProgramParagraphs, %bx // DOS: resize the block at ES to BX paragraphs
        movb    $0x4A, %ah
        int     $0x21
        jc      MemoryTooSmall
        movw    %cs, %ax
        cli
        movw    %ax, %ss                // the stack at the top of what we keep, its top half zero
        movl    $MainStackTop, %esp
        sti
        movw    %ax, %ds
        movw    %ax, %es
        xorl    %ebp, %ebp
        calll   _Z12ProgramEntryv
        movw    $0x4C00, %ax            // an entry that returns ends with code 0
        int     $0x21

MemoryTooSmall:
        movw    $MemoryMessage, %dx
        movb    $0x09, %ah
        int     $0x21
        movw    $ProgramKiB, %ax        // the figure, in decimal (at most 64)
        movb    $10, %cl
        divb    %cl                     // AL tens, AH units
        movw    %ax, %bx
        testb   %bl, %bl
        jz      1f
        movb    %bl, %dl
        addb    $'0', %dl
        movb    $0x02, %ah              // DOS: write the character in DL
        int     $0x21
1:      movb    %bh, %dl
        addb    $'0', %dl
        movb    $0x02, %ah
        int     $0x21
        movw    $MemoryUnitMessage, %dx
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4C01, %ax
        int     $0x21

        .section .rodata.start, "a", @progbits
CpuMessage:        .ascii "quorvale needs a 386 or later\r\n$"
MemoryMessage:     .ascii "quorvale needs $"
MemoryUnitMessage: .ascii " KiB of free memory\r\n$"
        .section .note.GNU-stack, "", @progbits
