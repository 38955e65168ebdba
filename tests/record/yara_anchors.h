#pragma once
// What every YARA rule the yara format writes asks of a file before its
// function names: the strings that anchor it to a VB image, and the start of
// its condition. Spelled here, apart from the writer, for the tests of both
// the rule and the format.
namespace brasq::record {

inline constexpr const char* kYaraAnchors =
    "        $vb5 = \"VB5!\"\n"
    "        $rt5 = \"msvbvm50.dll\" nocase\n"
    "        $rt6 = \"msvbvm60.dll\" nocase\n"
    "    condition:\n"
    "        uint16(0) == 0x5A4D and uint32(uint32(0x3C)) == 0x00004550 and $vb5 and any of ($rt*) and\n"
    "        (pe.is_dll() or\n"
    "         uint32(pe.rva_to_offset(uint32(pe.entry_point + 1) - pe.image_base)) == 0x21354256) and\n"
    "        ";

}  // namespace brasq::record
