/* The board images' layout: one image at 16 MiB, inside what every board's
   initial translation maps and where OpenBIOS loads a raw image.  Code
   first, _start at its first byte (a raw image is entered there); then data,
   the TLS block, the cleared area (.tbss and .bss) and the two stacks. */
ENTRY(_start)

SECTIONS
{
  . = 0x01000000;
  .text : {
    KEEP(*(.text.start))
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .data : {
    *(.data .data.*)
    *(.got2)
    *(.got)
  }
  .sdata : { *(.sdata .sdata.*) }
  /* The TLS block's image, for the thread pointer of the one thread.  An
     image without thread-local data has an empty block here. */
  . = ALIGN(16);
  __tls_start = .;
  .tdata : { *(.tdata .tdata.*) }
  __zero_start = .;
  .tbss : { *(.tbss .tbss.*) }
  /* .tbss takes no address space of its own: room is kept after it. */
  . = __zero_start + SIZEOF(.tbss);
  .sbss : { *(.sbss .sbss.*) }
  .bss : { *(.bss .bss.*) *(COMMON) }
  . = ALIGN(16);
  __zero_end = .;
  . += 0x10000;
  __stack_top = .;
  . += 0x1000;
  __exception_stack_top = .;
  /DISCARD/ : { *(.comment) *(.note.*) *(.eh_frame) *(.eh_frame_hdr) }
}
