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

struct BalancaFabricanteModel {
  QString id;
  QString nome;
  bool ativo = true;
  static BalancaFabricanteModel fromMap(const QVariantMap& m);
};

struct BalancaModeloModel {
  QString id;
  QString fabricanteId;
  QString nomeModelo;
  std::optional<QString> variante;
  std::optional<QString> observacoes;
  std::optional<QString> instrucoesConfiguracao;
  StatusCompatibilidadeBalanca statusCompatibilidade = StatusCompatibilidadeBalanca::protocoloImplementado;
  static BalancaModeloModel fromMap(const QVariantMap& m);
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
  std::optional<QString> observacoesTecnicas;
  bool perfilPadrao = false;
  static BalancaPerfilModel fromMap(const QVariantMap& m);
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
