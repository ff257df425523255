#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "models/balanca_catalogo_models.h"
#include "models/computador_model.h"
#include "models/filial_model.h"

// What the terminal form edits, with the rules that turn it into the terminal row and the
// terminal's scale row. No widgets: the form screen shows and edits one of these.
struct TerminalFormEstado {
  static constexpr const char* kFilialPadrao = "filial-matriz";

  // identification
  QString nome;
  QString descricao;
  QString filialId;
  QString tipo;
  bool ativo = true;
  // payments and TEF
  std::optional<QString> pagamentoIntegracaoId;
  std::optional<QString> maquininhaId;
  std::optional<QString> tefIntegracaoId;
  QString tefTerminalId;
  QString tefPontoCaptura;
  QString tefCaminhoRequisicao;
  QString tefCaminhoResposta;
  // printers
  QString impressoraComprovante;
  QString impressoraA4;
  QString impressoraEtiquetas;
  QString tamanhoPapel;
  bool imprimirAutomatico = true;
  bool cortarPapel = true;
  int viasImpressao = 1;
  int avancoPapel = 3;
  // drawer and reader
  QString gavetaTipoAcionamento;
  QString gavetaPorta;
  bool leitorHabilitado = true;
  // scale
  bool balancaHabilitada = false;
  std::optional<QString> balancaFabricanteId;
  std::optional<QString> balancaModeloId;
  std::optional<QString> balancaPerfilId;
  QString balancaPorta;
  int balancaBaudRate = 9600;
  QString balancaModelo;
  QString balancaTipoConexao;
  int balancaDataBits = 8;
  QString balancaParidade;
  int balancaStopBits = 1;
  QString balancaProtocolo;
  int balancaTimeoutMs = 1500;
  std::optional<TerminalBalancaConfigModel> configBalancaTerminal;
  // fiscal
  bool emitirNfce = true;
  bool emitirNfe = false;
  std::optional<QString> serieNfce;
  std::optional<QString> serieNfe;
  // certificate
  QString origemCertificado;
  QString certificadoLocalTipo;
  std::optional<QString> certificadoLocalCaminho;
  QString certificadoLocalSenhaDigitada;  // never filled from the record
  std::optional<QString> certificadoLocalTitular;
  std::optional<QString> certificadoLocalCnpj;
  std::optional<QDateTime> certificadoLocalValidade;
  // backup
  QString pastaBackup;

  // Initial values from the record as read. `pastaBackupPadrao` is this platform's default
  // backup folder.
  static TerminalFormEstado doComputador(const ComputadorModel& c, const QList<FilialModel>& filiais,
                                         const QString& pastaBackupPadrao);

  // The scale's fields as the record holds them (after the scale set-up screen wrote it).
  void adotarBalanca(const ComputadorModel& c);

  bool isOrigemLocal() const { return origemCertificado == QLatin1String("LOCAL"); }

  // The row to write: every field the form edits takes the form's value (absent clears the
  // column); the rest (id, company, device, telemetry, stamps) stays as `original` holds it.
  // A typed certificate password is ciphered here; with none typed the stored pair stays.
  // `tefProvedor` is decided by the caller (it depends on the payment lists).
  ComputadorModel montarRegistro(const ComputadorModel& original, const QString& tefProvedor) const;

  // The terminal's scale row, only when the scale is on with a model and a profile chosen.
  std::optional<TerminalBalancaConfigModel> montarConfiguracaoBalanca(const ComputadorModel& original) const;
};
