#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What a payment-term label means: "30/60 dias" is two instalments at 30 and 60 days.
struct CondicaoPagamentoInfo {
  QString nome;
  QString codigo;
  QString tipo;  // À vista, DDL, Prazo fixo, Personalizada, Parcelada
  QString prazoParcelas;
  QString vencimentos;
  QString descricao;
  int numeroParcelas = 1;

  // The code, when given, replaces the derived one.
  static CondicaoPagamentoInfo fromNome(const QString& nome, const std::optional<QString>& codigo = std::nullopt);
};

// The purchase payment-term labels, kept on this computer (a built-in list until changed).
// Reading never fails; a failed write is lost and the next read shows the list as it was.
class CondicoesPagamentoService {
 public:
  static constexpr const char* kChave = "compras_condicoes_pagamento_v2";

  static QStringList padrao();
  static QStringList getCondicoes();
  static QList<CondicaoPagamentoInfo> getCondicoesDetalhadas();
  // Trimmed, blanks and repeats dropped (first kept).
  static void salvarCondicoes(const QStringList& condicoes);
  // Each returns the list after the change; labels compare ignoring case.
  static QStringList adicionar(const QString& condicao);
  static QStringList editar(const QString& antiga, const QString& nova);
  static QStringList remover(const QString& condicao);
  static QStringList resetarParaPadrao();
};
