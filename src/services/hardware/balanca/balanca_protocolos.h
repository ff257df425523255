#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

#include "services/hardware/balanca/balanca_teste_tipos.h"

// One scale protocol: how a weight is asked for and how an answer is read.
struct BalancaProtocolo {
  QString codigo;
  QString nome;
  QString descricao;
  bool continuo = false;         // the scale streams frames; nothing is asked
  QByteArray comandoRequisicao;  // empty for a continuous one

  // The reading in `dados`; nullopt when the bytes are not a frame of this protocol.
  std::optional<BalancaLeituraResultado> interpretar(const QByteArray& dados) const;
};

namespace BalancaProtocolRegistry {

// The six protocols, in the order the form offers them.
const QList<BalancaProtocolo>& todos();
// The protocol of `codigo`; Toledo protocol 1 for an unknown code.
const BalancaProtocolo& porCodigo(const QString& codigo);

}  // namespace BalancaProtocolRegistry
