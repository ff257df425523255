#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include "models/forma_pagamento_model.h"
#include "models/produto_fornecedor_model.h"
#include "services/empresa/receita_ws_service.h"
#include "services/policy/operation_policy.h"
#include "widgets/cidade_estado_picker.h"

class CompraProvider;
class FornecedorProvider;
class ProdutoProvider;
class SugestaoCompraProvider;
class UsuarioProvider;
class QWidget;

// What the purchasing screens use; absent holders are taken from the main layout the screen
// is shown in, absent functions are the process-wide services.
struct ComprasDependencias {
  QPointer<FornecedorProvider> fornecedores;
  QPointer<CompraProvider> compras;
  QPointer<SugestaoCompraProvider> sugestoes;
  QPointer<ProdutoProvider> produtos;
  QPointer<UsuarioProvider> usuarios;  // absent: every right granted (no login, as in tests)
  BuscaCidades buscaCidades;
  std::function<QString()> cepBaseUrl;  // absent: the setting
  std::function<int()> cepTimeout;      // seconds; absent: the setting
  std::function<ReceitaWsEmpresa(const QString& cnpj)> consultarCnpj;  // blocking, run on a worker
  std::function<OperationPolicyDecision(const QString& fornecedorId)> politicaExclusao;
  std::function<QList<FormaPagamentoModel>()> formasCompra;
  std::function<QList<ProdutoFornecedorModel>(const QString& fornecedorId)> vinculosDoFornecedor;
  std::function<void()> onVoltar;  // absent: the main layout's back navigation

  // Fills what is absent with the process-wide defaults (holders excepted).
  void completar();
  // Takes the holders still absent from the main layout above `w`.
  void resolverDe(QWidget* w);
  // The right check with its refusal popup over `context`.
  bool verificar(QWidget* context, const QString& acao, const QString& descricao) const;
  std::optional<QString> usuarioId() const;
  std::optional<QString> usuarioNome() const;
};
