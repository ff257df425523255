#pragma once

#include <QString>

// What a supplier's NF-e proves about itself, from the file alone: whether it carries a
// signature that still covers the note, whether the signer's certificate belongs to the issuer
// (its CNPJ root, or its CPF), whether the items, taxes and totals agree to the centavo, and
// whether the protocol it carries is this note's (its key and its signature's digest, and the
// authority's own signature when the protocol has one). A protocol written into the file proves
// nothing by itself: only the authority's answer (or its own download channel) confirms it.
struct ConferenciaNfeRecebida {
  enum class Assinatura { ausente, confere, naoConfere };
  Assinatura assinatura = Assinatura::ausente;
  QString motivo;                // why the signature does not verify (technical), empty otherwise
  bool emitenteConfere = false;  // the signer's certificate is the issuer's
  bool valoresConferem = false;  // items, taxes and totals agree with the header
  bool protocoloConfere = true;  // a signed protocol verifies (true when it carries none)
  // Why a signed note is not authentic, in Portuguese for the screen; empty when it is.
  QString motivoNaoAutentica;
  bool protocolada = false;
  QString digest;           // the note's DigestValue, which the authority's digVal must equal
  QString digValProtocolo;  // the digVal of the protocol the file carries, empty without one

  // The file carries a protocol whose digVal is not this note's digest: not the authorised content.
  bool protocoloDeOutroConteudo() const {
    return assinatura == Assinatura::confere && !digValProtocolo.isEmpty() && digValProtocolo != digest;
  }

  // The signature covers the note, the signer is its issuer and its figures agree.
  bool autentica() const {
    return assinatura == Assinatura::confere && emitenteConfere && valoresConferem && protocoloConfere;
  }
  // Authentic and carrying its own protocol: authorised once the authority confirms it.
  bool protocoloProprio() const { return autentica() && protocolada; }

  // Never throws; a text that is not XML has no signature.
  static ConferenciaNfeRecebida conferir(const QString& xml);
  // Where the items, taxes and totals of the note's infNFe disagree, in Portuguese; empty when
  // they agree (or when the text is not a note).
  static QString divergenciaDeValores(const QString& xml);
};
