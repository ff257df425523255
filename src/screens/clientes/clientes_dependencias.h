#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

#include "services/empresa/receita_ws_service.h"
#include "services/policy/operation_policy.h"
#include "widgets/cidade_estado_picker.h"

class ClienteProvider;
class UsuarioProvider;

// What the customer screens use; absent entries are the process-wide ones (holders from
// the main layout the screen is shown in).
struct ClientesDependencias {
  QPointer<ClienteProvider> clientes;
  QPointer<UsuarioProvider> usuarios;  // absent: every right granted (no login, as in tests)
  BuscaCidades buscaCidades;
  std::function<QString()> cepBaseUrl;                                 // absent: the setting
  std::function<ReceitaWsEmpresa(const QString& cnpj)> consultarCnpj;  // blocking, run on a worker
  std::function<OperationPolicyDecision(const QString& clienteId)> politicaExclusao;
  std::function<void()> onVoltar;  // absent: the main layout's back navigation
  // Fills what is absent with the process-wide defaults (holders excepted).
  void completar();
  // The right check with its refusal popup over `context`.
  bool verificar(QWidget* context, const QString& acao, const QString& descricao) const;
};
