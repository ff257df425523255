#pragma once

#include <QString>
#include <QWidget>

#include <optional>

#include "core/database/interfaces/database_executor.h"
#include "services/fiscal/catalogos/fiscal_data_integrity_service.h"

class AppButton;
class AppIconButton;
class QScrollArea;

// "Catálogos Fiscais & Painel de Saúde": whether the local fiscal data allows emission (the
// integrity audit), its findings by severity, and the official catalogues loaded with their
// source, version, size and date; reloads the built-in catalogues or downloads the NCM table.
class FiscalDadosCatalogosScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(FiscalDadosCatalogosScreen)

 public:
  explicit FiscalDadosCatalogosScreen(QWidget* parent = nullptr);

  void carregarDados();
  void executarSincronizacao(bool baixarNcm);

  bool carregando() const { return carregando_; }
  bool sincronizando() const { return sincronizando_; }
  QString mensagemProgresso() const { return mensagemProgresso_; }
  double progresso() const { return progresso_; }
  const DbRows& metadados() const { return metadados_; }
  const std::optional<RelatorioIntegridadeFiscal>& relatorio() const { return relatorio_; }

  // "dd/MM/yyyy HH:mm" of an ISO date-time as written; other text unchanged; empty: "Recente".
  static QString dataDoCatalogo(const QString& atualizadoEm);
  // the integer part of fraction x 100, followed by "%"
  static QString percentual(double fracao);

 signals:
  void carregado();
  void sincronizacaoTerminada(bool ok);

 private:
  void reconstruir();
  QWidget* barraProgresso();
  QWidget* painelSaudeFiscal();
  QWidget* indicadorCard(const QString& rotulo, const QString& valor, const QString& icone, bool temAlerta = false);
  QWidget* secaoOcorrencias();
  QWidget* tabelaCatalogosOficiais();

  bool carregando_ = true;
  bool sincronizando_ = false;
  QString mensagemProgresso_;
  double progresso_ = 0.0;
  DbRows metadados_;
  std::optional<RelatorioIntegridadeFiscal> relatorio_;
  qsizetype classificacoesOficiais_ = 0;  // codes of the shipped (or newer) IBS/CBS base
  AppIconButton* recarregar_ = nullptr;
  AppButton* verificar_ = nullptr;
  QScrollArea* corpo_ = nullptr;
};
