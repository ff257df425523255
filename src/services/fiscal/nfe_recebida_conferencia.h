#pragma once

#include <QString>

// What a supplier's NF-e proves about itself: whether it carries the issuer's signature and
// whether that signature still covers the note as it is, and whether the authority's protocol
// it carries is this note's (its key and its signature's digest).
struct ConferenciaNfeRecebida {
  enum class Assinatura { ausente, confere, naoConfere };
  Assinatura assinatura = Assinatura::ausente;
  QString motivo;  // why the signature does not verify (technical), empty otherwise
  bool protocolada = false;

  // Only such a note is shown as authorised.
  bool autentica() const { return assinatura == Assinatura::confere && protocolada; }

  // Never throws; a text that is not XML has no signature.
  static ConferenciaNfeRecebida conferir(const QString& xml);
};
