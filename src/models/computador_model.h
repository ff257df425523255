#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// One computer (terminal) of a store: a row of `loja_computadores` with the whole
// per-terminal configuration and the telemetry its installation reports. Times are the
// local time without a zone, as every terminal row stores them.
struct ComputadorModel {
  QString id;
  QString empresaId;
  QString filialId;
  QString nome;
  std::optional<QString> descricao;
  QString tipo = QStringLiteral("PDV");
  std::optional<QString> deviceId;
  bool ativo = true;
  std::optional<QString> impressoraComprovante;
  QString tamanhoPapel = QStringLiteral("80mm (Bobina Padrão)");
  bool imprimirAutomatico = true;
  bool cortarPapel = true;
  int viasImpressao = 1;
  int avancoPapel = 3;
  std::optional<QString> impressoraA4;
  std::optional<QString> impressoraEtiquetas;
  std::optional<QString> pagamentoIntegracaoId;
  std::optional<QString> maquininhaId;
  std::optional<QString> tefIntegracaoId;
  QString tefPontoCaptura = QStringLiteral("0001");
  QString tefCaminhoRequisicao = QStringLiteral("C:\\PAYGO\\REQ");
  QString tefCaminhoResposta = QStringLiteral("C:\\PAYGO\\RESP");
  std::optional<QString> tefProvedor;
  std::optional<QString> tefTerminalId;
  std::optional<QString> tefEquipamento;
  QString gavetaTipoAcionamento = QStringLiteral("IMPRESSORA");
  bool abrirGaveta = true;
  std::optional<QString> gavetaPorta;
  bool balancaHabilitada = false;
  std::optional<QString> balancaPorta;
  std::optional<QString> balancaFabricanteId;
  std::optional<QString> balancaModeloId;
  std::optional<QString> balancaPerfilId;
  int balancaBaudRate = 9600;
  std::optional<QString> balancaModelo;
  QString balancaTipoConexao = QStringLiteral("SERIAL_COM");
  int balancaDataBits = 8;
  QString balancaParidade = QStringLiteral("NONE");
  int balancaStopBits = 1;
  QString balancaProtocolo = QStringLiteral("TOLEDO_PRT1");
  int balancaTimeoutMs = 1500;
  bool leitorHabilitado = true;
  std::optional<QString> serieNfce;
  std::optional<QString> serieNfe;
  bool emitirNfce = true;
  bool emitirNfe = false;
  std::optional<QString> pastaBackup;
  QString origemCertificado = QStringLiteral("EMPRESA");
  std::optional<QString> certificadoLocalTipo;
  std::optional<QString> certificadoLocalCaminho;
  std::optional<QString> certificadoLocalSenha;
  std::optional<QString> certificadoLocalNonce;
  std::optional<QString> certificadoLocalTitular;
  std::optional<QString> certificadoLocalCnpj;
  std::optional<QDateTime> certificadoLocalValidade;
  std::optional<QString> sistemaOperacional;
  std::optional<QString> versaoApp;
  std::optional<QString> ipLocal;
  std::optional<QString> hostname;
  std::optional<QDateTime> ultimaComunicacao;
  QString syncStatus = QStringLiteral("SINCRONIZADO");
  QDateTime criadoEm;
  std::optional<QDateTime> atualizadoEm;
  std::optional<QDateTime> deletadoEm;

  // The fields a change may replace; an absent value keeps the current one, so nothing is
  // set back to absent here (an empty text undoes a link).
  struct Alteracoes {
    std::optional<QString> filialId;
    std::optional<QString> nome;
    std::optional<QString> descricao;
    std::optional<QString> tipo;
    std::optional<QString> deviceId;
    std::optional<bool> ativo;
    std::optional<QString> impressoraComprovante;
    std::optional<QString> tamanhoPapel;
    std::optional<bool> imprimirAutomatico;
    std::optional<bool> cortarPapel;
    std::optional<int> viasImpressao;
    std::optional<int> avancoPapel;
    std::optional<QString> impressoraA4;
    std::optional<QString> impressoraEtiquetas;
    std::optional<QString> pagamentoIntegracaoId;
    std::optional<QString> maquininhaId;
    std::optional<QString> tefIntegracaoId;
    std::optional<QString> tefPontoCaptura;
    std::optional<QString> tefCaminhoRequisicao;
    std::optional<QString> tefCaminhoResposta;
    std::optional<QString> tefProvedor;
    std::optional<QString> tefTerminalId;
    std::optional<QString> tefEquipamento;
    std::optional<QString> gavetaTipoAcionamento;
    std::optional<bool> abrirGaveta;
    std::optional<QString> gavetaPorta;
    std::optional<bool> balancaHabilitada;
    std::optional<QString> balancaPorta;
    std::optional<QString> balancaFabricanteId;
    std::optional<QString> balancaModeloId;
    std::optional<QString> balancaPerfilId;
    std::optional<int> balancaBaudRate;
    std::optional<QString> balancaModelo;
    std::optional<QString> balancaTipoConexao;
    std::optional<int> balancaDataBits;
    std::optional<QString> balancaParidade;
    std::optional<int> balancaStopBits;
    std::optional<QString> balancaProtocolo;
    std::optional<int> balancaTimeoutMs;
    std::optional<bool> leitorHabilitado;
    std::optional<QString> serieNfce;
    std::optional<QString> serieNfe;
    std::optional<bool> emitirNfce;
    std::optional<bool> emitirNfe;
    std::optional<QString> pastaBackup;
    std::optional<QString> origemCertificado;
    std::optional<QString> certificadoLocalTipo;
    std::optional<QString> certificadoLocalCaminho;
    std::optional<QString> certificadoLocalSenha;
    std::optional<QString> certificadoLocalNonce;
    std::optional<QString> certificadoLocalTitular;
    std::optional<QString> certificadoLocalCnpj;
    std::optional<QDateTime> certificadoLocalValidade;
    std::optional<QString> hostname;
    std::optional<QDateTime> atualizadoEm;
  };

  // A new UUID v7 as `id` and the current local time as `criadoEm`.
  ComputadorModel(QString empresaId, QString filialId, QString nome);

  // Reads the local column names only. Throws AppException when an integer column holds
  // something that is not a number.
  static ComputadorModel fromMap(const QVariantMap& map);
  QVariantMap toMap() const;
  // `atualizadoEm` takes the given value or the current local time.
  ComputadorModel copyWith(const Alteracoes& a) const;

  QString descricaoFuncao() const;
  QString tipoFormatado() const;
  bool isCertificadoLocal() const;
  bool hasCertificadoLocalConfigurado() const;
  // No installation claimed the row: no device, an empty one or the old placeholder.
  bool semDispositivo() const;

  static QString agoraLocal();  // ISO-8601 text of the current local time

 private:
  ComputadorModel() = default;
};
