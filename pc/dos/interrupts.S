// Software interrupts with a register block, and the entry stubs of the program's interrupt handlers.
//
// Code compiled by g++ -m16 relies on DS = ES = SS, the direction flag clear and the top half of ESP
// zero; everything here hands it a machine in that state and gives the caller's back unchanged.
// Calls are calll/retl with a 4-byte return address; arguments lie in 32-bit slots from 4(%esp).
        .code16

// Registers, as pc/machine.h lays the block out.
        .set    BlockAx, 0
        .set    BlockBx, 2
        .set    BlockCx, 4
        .set    BlockDx, 6
        .set    BlockSi, 8
        .set    BlockDi, 10
        .set    BlockBp, 12
        .set    BlockDs, 14
        .set    BlockEs, 16
        .set    BlockFlags, 18
        .set    ArithmeticFlags, 0x08D5 // CF PF AF ZF SF OF: the flags a service may take in

// void CallInterruptVector(uint32_t number, Registers* block)
// An int instruction with any number: the flags pushed, interrupts off, a far call through the
// vector, as the CPU does it. Every register of the block goes in; all of them and the flags come out.
        .section .text.CallInterruptVector, "ax", @progbits
        .globl  CallInterruptVector
CallInterruptVector:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movzbl  20(%esp), %eax          // the number
        movl    24(%esp), %esi          // the block, in DS
        xorw    %cx, %cx
        movw    %cx, %es
        pushfw
        cli                             // the vector is read and called in one go
        pushl   %esi
        pushl   %es:(,%eax,4)           // the vector as a far pointer, at 2(%esp) below the flags
        pushfw                          // the caller's flags, with the block's arithmetic flags
        popw    %ax
        andw    $~ArithmeticFlags & 0xFFFF, %ax
        movw    BlockFlags(%esi), %dx
        andw    $ArithmeticFlags, %dx
        orw     %dx, %ax
        movw    8(%esp), %dx            // and the interrupt flag as it was before the cli
        andw    $0x0200, %dx
        orw     %dx, %ax
        pushw   %ax
        movw    BlockBx(%esi), %bx
        movw    BlockCx(%esi), %cx
        movw    BlockDx(%esi), %dx
        movw    BlockDi(%esi), %di
        movw    BlockBp(%esi), %bp
        movw    BlockEs(%esi), %es
        movw    BlockAx(%esi), %ax
        pushw   BlockDs(%esi)
        pushw   BlockSi(%esi)
        popw    %si
        popw    %ds
        lcallw  *%ss:2(%esp)            // the service's iret takes the flags pushed above
        pushfw
        pushw   %ds
        pushw   %si
        pushw   %es
        pushw   %ax
        movw    %ss, %ax                // our DS is our SS
        movw    %ax, %ds
        movl    14(%esp), %esi          // the block, below the five words and the vector
        popw    BlockAx(%esi)
        popw    BlockEs(%esi)
        popw    BlockSi(%esi)
        popw    BlockDs(%esi)
        popw    BlockFlags(%esi)
        movw    %bx, BlockBx(%esi)
        movw    %cx, BlockCx(%esi)
        movw    %dx, BlockDx(%esi)
        movw    %di, BlockDi(%esi)
        movw    %bp, BlockBp(%esi)
        addl    $8, %esp                // the vector and the block
        popfw                           // the interrupt flag as the caller had it
        movw    %ds, %ax
        movw    %ax, %es
        cld
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl

// The entry stubs: each pushes its number and joins the common entry, which saves every register,
// moves to the handlers' own stack unless it is already on one of ours, sets DS = ES = SS = CS,
// calls the handler from its slot, and puts everything back before its iret.
        .set    StubCount, 4
        .section .text.InterruptStubs, "ax", @progbits
        .globl  InterruptStubs
        .balign 8
InterruptStubs:
        .irp    number, 0, 1, 2, 3
        .balign 8
        pushw   $\number
        jmp     InterruptEntry
        .endr
        .balign 8
        .globl  SpareInterruptStub      // for a handler beyond the slots: returns at once
SpareInterruptStub:
        iretw

InterruptEntry:
        pushal
        pushw   %ds
        pushw   %es
        pushw   %fs
        pushw   %gs
        movw    %sp, %bp
        movzwl  40(%bp), %ebx           // the stub's number, on the interrupted stack
        movw    %ss, %dx
        movl    %esp, %edi
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        cmpw    %ax, %dx
        je      1f                      // on our own stack already: stay on it
        movw    %ax, %ss
        movl    $HandlerStackTop, %esp
        jmp     2f
1:      movzwl  %sp, %esp
2:      pushw   %dx                     // the interrupted SS:ESP
        pushl   %edi
        cld
        calll   *HandlerSlots(,%ebx,4)
        popl    %edi
        popw    %dx
        movw    %dx, %ss
        movl    %edi, %esp
        popw    %gs
        popw    %fs
        popw    %es
        popw    %ds
        popal
        addw    $2, %sp                 // the stub's number
        iretw

// The handler of each stub, set by HandlerAddress.
        .section quorvale_state, "aw", @progbits
        .globl  HandlerSlots
        .balign 4
HandlerSlots:
        .fill   StubCount, 4, 0

        .section .note.GNU-stack, "", @progbits
