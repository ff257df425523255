/*
 * Value structs with public fields for a manifest and what hangs on it. MdfeModel holds its
 * vehicle, drivers, towns and events by value and each town holds its documents, so copying a
 * manifest copies the whole tree, ids included. The constructors of the structs with an id create
 * a fresh one, which fromMap() replaces with the row's. toMap() covers a struct's own columns, so
 * the lists must be stored separately by whoever saves the manifest.
 */
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// Cargo manifests (model 58) as read from a carrier's file or recorded here, with their
// vehicle, drivers, unloading towns with the documents unloaded there, and their events.
// Keys and CNPJs keep letters (the alphanumeric CNPJ): only separators are dropped.

namespace MdfeDatas {
// Local time without offset ("yyyy-MM-ddTHH:mm:ss.zzz"); a UTC time keeps its "Z".
QString texto(const QDateTime& dt);
// Lenient ISO-8601; none when absent or unreadable.
std::optional<QDateTime> ler(const QVariant& v);
}  // namespace MdfeDatas

// Letters (upper-cased) and digits of a key, a CNPJ or a plate.
QString mdfeCaracteres(const QString& texto);

// Has no id or row of its own: its fields live in the veiculo_tracao_ columns of the manifest's
// row.
struct MdfeVeiculoModel {
  std::optional<QString> veiculoId;
  QString placa;
  QString uf;
  std::optional<QString> rntrc;
  std::optional<QString> renavam;
  QString placaNormalizada() const { return mdfeCaracteres(placa); }
};

// A driver as listed on one manifest. The name and CPF are held here directly, so motoristaId may
// be empty.
struct MdfeCondutorModel {
  QString id;  // empty: a new UUID v7
  std::optional<QString> motoristaId;
  QString nome;
  QString cpf;
  MdfeCondutorModel();
  MdfeCondutorModel(QString nomeCondutor, QString cpfCondutor);
  QVariantMap toMap() const;
  static MdfeCondutorModel fromMap(const QVariantMap& r);
};

struct MdfeDocumentoVinculadoModel {
  QString id;
  QString tipoDocumento = QStringLiteral("NFE");
  std::optional<QString> documentoFiscalId;
  QString chaveAcesso;
  std::optional<QString> numero;
  std::optional<QString> serie;
  // Whole cents avoid rounding errors when summing: 1234.56 is held as 123456.
  qint64 valorCentavos = 0;
  double pesoKg = 0;
  std::optional<QString> destinatarioNome;
  MdfeDocumentoVinculadoModel();
  QVariantMap toMap() const;
  static MdfeDocumentoVinculadoModel fromMap(const QVariantMap& r);
};

// Groups the documents unloaded in one town; fromMap() receives them ready made.
struct MdfeDescarregamentoModel {
  QString id;
  QString municipioIbge;
  QString municipioNome;
  QList<MdfeDocumentoVinculadoModel> documentos;
  MdfeDescarregamentoModel();
  static MdfeDescarregamentoModel fromMap(const QVariantMap& r, const QList<MdfeDocumentoVinculadoModel>& docs);
};

struct MdfeSeguroModel {
  QString seguradoraNome;
  QString numeroApolice;
};

// The initialisers describe a registered closing event, so code that records another kind must set
// the code, description and status itself.
struct MdfeEventoModel {
  QString id;
  QString mdfeId;
  QString tipoEventoCodigo = QStringLiteral("110112");
  QString descricaoEvento = QStringLiteral("Encerramento");
  int sequencia = 1;
  // Evaluated at each construction, so this is the time the object was built until someone sets
  // it.
  QDateTime dataEvento = QDateTime::currentDateTime();
  std::optional<QString> protocolo;
  std::optional<QString> cstat;
  std::optional<QString> xmotivo;
  QString status = QStringLiteral("REGISTRADO");
  std::optional<QString> xmlEnvio;
  std::optional<QString> xmlRetorno;
  std::optional<QString> xmlProc;  // procEventoMDFe
  std::optional<QString> justificativa;
  std::optional<QString> municipioEncerramentoNome;
  std::optional<QString> municipioEncerramentoIbge;
  std::optional<QString> municipioEncerramentoUf;
  QDateTime criadoEm = QDateTime::currentDateTime();
  MdfeEventoModel();
  QVariantMap toMap() const;  // 17 keys, in the table's order
  static MdfeEventoModel fromMap(const QVariantMap& r);
};

// Codes and status are plain texts compared exactly; the initialisers give a draft, and fromMap()
// uses the same values for most absent columns.
struct MdfeModel {
  QString id;
  std::optional<QString> empresaId;
  std::optional<QString> filialId;
  std::optional<QString> viagemId;
  QString chaveAcesso;
  std::optional<QString> codigoNumerico;
  std::optional<QString> digitoVerificador;
  qint64 numero = 1;
  QString serie = QStringLiteral("1");
  QString modelo = QStringLiteral("58");
  QString ambiente = QStringLiteral("2");
  QString tipoEmitente = QStringLiteral("2");
  QString tipoEmissao = QStringLiteral("1");
  QString modal = QStringLiteral("1");
  QDateTime dataEmissao = QDateTime::currentDateTime();
  std::optional<QDateTime> dataInicioViagem;
  QString emitenteCnpj;
  QString emitenteNome;
  std::optional<QString> emitenteIe;
  QString ufCarregamento = QStringLiteral("SP");
  QString ufDescarregamento = QStringLiteral("SP");
  QString municipioCarregamentoIbge;
  QString municipioCarregamentoNome;
  // Stored as one semicolon-separated text, so an entry must not contain a semicolon.
  QStringList ufsPercurso;
  MdfeVeiculoModel veiculoTracao;
  QList<MdfeCondutorModel> condutores;
  QList<MdfeDescarregamentoModel> descarregamentos;
  std::optional<MdfeSeguroModel> seguro;
  std::optional<QString> ciot;
  double pesoBrutoKg = 0;
  qint64 valorTotalCargaCentavos = 0;
  // The counts are stored values: neither toMap() nor fromMap() derives them from the documents in
  // descarregamentos, so whoever changes those must set them too.
  qint64 quantidadeNfe = 0;
  qint64 quantidadeCte = 0;
  QString status = QStringLiteral("RASCUNHO");
  std::optional<QString> reciboLote;
  std::optional<QString> protocoloAutorizacao;
  std::optional<QDateTime> dataAutorizacao;
  std::optional<QString> cstat;
  std::optional<QString> xmotivo;
  std::optional<QString> digestValue;
  std::optional<QString> xmlEnvio;
  std::optional<QString> xmlAssinado;
  std::optional<QString> xmlAutorizado;
  std::optional<QString> xmlProc;
  std::optional<QString> xmlEncerramento;
  std::optional<QString> xmlCancelamento;
  QList<MdfeEventoModel> eventos;
  std::optional<QDateTime> dataEncerramento;
  std::optional<QString> protocoloEncerramento;
  std::optional<QString> municipioEncerramentoNome;
  std::optional<QString> municipioEncerramentoIbge;
  std::optional<QString> municipioEncerramentoUf;
  std::optional<QString> informacoesAdicionais;
  QDateTime criadoEm = QDateTime::currentDateTime();
  QDateTime atualizadoEm = QDateTime::currentDateTime();

  MdfeModel();

  QVariantMap toMap() const;  // 54 keys, in the table's order
  // A text where a number is required makes the read fail (AppException).
  static MdfeModel fromMap(const QVariantMap& r, const QList<MdfeCondutorModel>& condutores,
                           const QList<MdfeDescarregamentoModel>& descarregamentos,
                           const QList<MdfeEventoModel>& eventos);

  // A set of optional changes for copyWith(), where an empty field means no change. It also
  // carries the cancellation XML, so it serves both ways of ending a manifest.
  struct Encerramento {
    std::optional<QDateTime> dataEncerramento;
    std::optional<QString> protocoloEncerramento;
    std::optional<QString> municipioEncerramentoNome;
    std::optional<QString> municipioEncerramentoIbge;
    std::optional<QString> municipioEncerramentoUf;
    std::optional<QString> xmlEncerramento;
    std::optional<QString> xmlCancelamento;
  };
  // With the default argument only the status changes.
  MdfeModel copyWith(const QString& novoStatus, const Encerramento& e = {}) const;

  // True for the current status only: once the status becomes "ENCERRADO" this returns false,
  // although the manifest was authorised before.
  bool isAutorizado() const { return status == QLatin1String("AUTORIZADO"); }
  bool isEncerrado() const { return status == QLatin1String("ENCERRADO"); }
  MdfeCondutorModel condutor() const;
  std::optional<QString> municipioEncerramento() const;
  // Looks at the first unloading town only.
  QString municipioDescarregamento() const;
  QStringList todasChavesNfe() const;
};
