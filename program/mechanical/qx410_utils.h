#pragma once

#include <QString>
#include <QtGlobal>

/// The numeric and checksum library of the QX410: the machine measure as the two 8-digit texts that
/// the device keeps in Pn82F and Pn830, and the checksum of the mechanical-system record that the
/// device keeps in Pn829 and Pn82A.
///
/// Measure text (Float_To_Dec / Dec_To_Float): 16 decimal digits. The measure's IEEE-754 single
/// precision bit pattern is split into its high and low 16-bit words; characters 1-8 are the high
/// word and characters 9-16 the low word, each as a zero-padded 8-digit decimal number (0..65535).
/// So each half is a small whole number well inside the device's parameter range, and the round
/// trip is exact for every float (also -0, infinities and NaN payloads).
///
/// Checksum text (Mech_System_Checksum): 16 decimal digits. The five inputs are serialised as bytes
/// (N1, N2 and the resolution as 16-bit little-endian words, the measure's bit pattern as a 32-bit
/// little-endian word, then the type code's characters as Latin-1 bytes), hashed with 64-bit
/// FNV-1a and reduced modulo 10^16; characters 1-8 and 9-16 are the quotient and remainder by 10^8,
/// zero padded. Each half is at most 99999999.
///
/// All-zero record: N1 = N2 = resolution = 0, measure +0.0 and type code "0000" (what a device that
/// never received a record holds) give the checksum "0000000000000000", so such a device reads as
/// "no record" rather than as a checksum failure. Every other input gives a checksum that is not
/// all zeros (a hash that lands on 0 is taken as 1), so a real record is never mistaken for none.
namespace qx410_utils {

/// The 16-digit text of `measure` (first 8 characters for Pn82F, last 8 for Pn830).
QString Float_To_Dec(float measure);

/// The measure encoded in a 16-digit text made by Float_To_Dec. A text that is not exactly 16
/// decimal digits, or whose halves exceed 65535, gives 0 and sets `*ok` to false.
float Dec_To_Float(const QString& text, bool* ok = nullptr);

/// The 16-digit checksum of a mechanical-system record (first 8 characters for Pn829, last 8 for
/// Pn82A). `typeCode` is the 4-character text of Pn82E, used as given.
QString Mech_System_Checksum(qint16 n1, qint16 n2, qint16 resolution, float measure, const QString& typeCode);

} // namespace qx410_utils
