"""The kit's reader of ELF files, one concern a module, and the only
package that imports pyelftools: reading ar archives and ELF files, and
their sections by kind (files); the GNU attributes (attributes); the
absolute relocations of code (relocations); what configure's checks of
given files share (given); the code identity (code_identity); each ABI's
contract and relocation tables (abis); the one-line-per-property report
(report)."""
