#pragma once

#include <QString>

#include <optional>

#include <memory>

class Database;
class OutboxPort;

// What the authority said of a supplier's note, as stored afterwards.
struct ConfirmacaoNfeRecebida {
  bool consultada = false;           // the authority answered about the key
  QString situacao;                  // the pre-entry's `status_fiscal_nfe`, read back
  QString mensagem;                  // for the screen, in Portuguese
  std::optional<QString> protocolo;  // the authority's own protocol, when it confirmed this content
};

// Asks the note's authority (NFeConsultaProtocolo of the key's state) whether a supplier's note
// imported from a file is authorised, and whether the authorised content is this file's: its
// digVal must be the note's own digest. Only then the pre-entry becomes AUTORIZADA; a cancelled
// or denied key, an unknown key or another content are stored as such. Without a certificate or
// an answer the note stays "Autorização não confirmada". Notes from the DF-e download are not
// asked again: they came over the authority's own channel.
class ConfirmacaoNfeRecebidaService {
 public:
  ConfirmacaoNfeRecebidaService(std::shared_ptr<Database> database, OutboxPort& outbox);
  // Never throws.
  ConfirmacaoNfeRecebida confirmar(const QString& preEntradaId) const;

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
  OutboxPort& outbox_;
};
