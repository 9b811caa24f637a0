// DOSRUN.COM's two hooks in front of the BIOS and DOS, in force while the child runs.
        .code16
        .section .text.RunnerHooks, "ax", @progbits

// Interrupt 10h: notes each mode set and each load of a character set (AH 11h, AL 00h-02h or 04h,
// with or without 10h) in LastCharacterSetCall, then goes on to the BIOS.
        .globl  VideoHook
VideoHook:
        pushw   %ax
        cmpb    $0x00, %ah
        je      2f
        cmpb    $0x11, %ah
        jne     3f
        andb    $0x0F, %al
        cmpb    $0x04, %al
        ja      3f
        cmpb    $0x03, %al
        je      3f
2:      movw    %ax, %cs:LastCharacterSetCall
3:      popw    %ax
        ljmpw   *%cs:PreviousVideoVector

// Interrupt 21h: once a stop is asked for, the child's next DOS call becomes function 4Ch, code 124.
        .globl  DosHook
DosHook:
        cmpb    $0, %cs:StopRequested
        je      1f
        movw    $0x4C7C, %ax
1:      ljmpw   *%cs:PreviousDosVector

        .section .note.GNU-stack, "", @progbits
