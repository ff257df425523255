#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

enum class StatusCompatibilidadeBalanca {
  cadastrado,
  protocoloImplementado,
  aguardandoTeste,
  testadoFisicamente,
  inativo
};

// Upper case, with or without underscores; "HOMOLOGADO" reads as tested, anything else as registered.
StatusCompatibilidadeBalanca statusCompatibilidadeBalancaFromString(const QString& texto);
// "PROTOCOLOIMPLEMENTADO", "TESTADOFISICAMENTE"...
QString statusCompatibilidadeBalancaIdentificador(StatusCompatibilidadeBalanca status);
// The stored text: "PROTOCOLO_IMPLEMENTADO", "TESTADO_FISICAMENTE"...
QString statusCompatibilidadeBalancaTexto(StatusCompatibilidadeBalanca status);

// Catalogue rows: `toMap` writes every column (flags 1/0, times as ISO text, empty
// optionals as null); a row built without an id gets a fresh one.
struct BalancaFabricanteModel {
  QString id;
  QString nome;
  std::optional<QString> descricao;
  std::optional<QString> siteSuporte;
  bool ativo = true;
  QDateTime criadoEm;
  QDateTime atualizadoEm;
  std::optional<QString> criadoPor;
  std::optional<QString> atualizadoPor;
  std::optional<QDateTime> excluidoEm;
  static BalancaFabricanteModel fromMap(const QVariantMap& m);
  QVariantMap toMap() const;
};

struct BalancaModeloModel {
  QString id;
  QString fabricanteId;
  QString nomeModelo;
  std::optional<QString> variante;
  std::optional<QString> descricao;
  QString tipoEquipamento = QStringLiteral("CHECKOUT");
  bool possuiCapturaDireta = true;
  std::optional<QString> observacoes;
  std::optional<QString> instrucoesConfiguracao;
  StatusCompatibilidadeBalanca statusCompatibilidade = StatusCompatibilidadeBalanca::protocoloImplementado;
  bool ativo = true;
  QDateTime criadoEm;
  QDateTime atualizadoEm;
  std::optional<QString> criadoPor;
  std::optional<QString> atualizadoPor;
  std::optional<QDateTime> excluidoEm;
  static BalancaModeloModel fromMap(const QVariantMap& m);
  QVariantMap toMap() const;
  // "Prix 3 (Fit)"; the bare name when the variant is empty.
  QString nomeComVariante() const;
};

struct BalancaPerfilModel {
  QString id;
  QString modeloId;
  QString nomePerfil;
  QString tipoConexao = QStringLiteral("SERIAL_COM");
  QString protocoloId = QStringLiteral("TOLEDO_PRT1");
  int baudRate = 9600;
  int dataBits = 8;
  QString paridade = QStringLiteral("NONE");
  int stopBits = 1;
  int timeoutMs = 1500;
  QString modoTransmissao = QStringLiteral("SOB_DEMANDA");
  QString unidadePeso = QStringLiteral("KG");
  std::optional<QString> parametrosAdicionais;
  std::optional<QString> observacoesTecnicas;
  bool perfilPadrao = false;
  bool ativo = true;
  QDateTime criadoEm;
  QDateTime atualizadoEm;
  std::optional<QString> criadoPor;
  std::optional<QString> atualizadoPor;
  std::optional<QDateTime> excluidoEm;
  static BalancaPerfilModel fromMap(const QVariantMap& m);
  QVariantMap toMap() const;
  // "8-N-1"
  QString formato() const;
};

// A terminal's scale configuration (`terminal_balanca_configuracao`).
struct TerminalBalancaConfigModel {
  QString id;
  QString empresaId;
  QString terminalId;
  std::optional<QString> modeloId;
  std::optional<QString> perfilComunicacaoId;
  std::optional<QString> portaCom;
  std::optional<QString> configuracaoAplicada;  // JSON object text
  bool capturaAutomatica = true;
  std::optional<int> timeoutPersonalizado;
  bool habilitada = false;
  std::optional<QDateTime> ultimoTesteEm;
  std::optional<QString> resultadoUltimoTeste;
  QDateTime atualizadoEm;
  std::optional<QString> atualizadoPor;

  static TerminalBalancaConfigModel fromMap(const QVariantMap& m);
  QVariantMap toMap() const;
};
