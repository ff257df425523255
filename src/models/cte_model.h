/*
 * Holds a freight bill in memory as one root record plus participants, source documents, cargo
 * quantities, price components and events, each with its own id and a link to the parent. Loading
 * runs bottom-up: children are built from their own rows, gathered in Filhos and handed with the
 * root row to CteModel::fromMap. Going back, the root's toMap yields scalar columns only, so
 * children have to be written separately. Fields are public and independent, so changing one
 * amount recomputes no other. copyWith leaves its source untouched and returns the changed copy.
 */
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// The electronic freight bill (CT-e, model 57, layout 4.00, road modal) and its children, as
// stored in `cte` and its child tables. Dates are local wall-clock times, written as ISO text
// without offset; money is integer centavos; rates are percentages.

enum class TomadorTipoCte { remetente, expedidor, recebedor, destinatario, outros };
// The order differs from TomadorTipoCte: destinatario is 1 here and 3 there. Casting one enum to
// the other would swap roles, so map them by name.
enum class TipoPapelCte { remetente, destinatario, expedidor, recebedor, tomador };
enum class CteStatus { rascunho, autorizado, rejeitado, cancelado };

QString nomeTomadorTipoCte(TomadorTipoCte t);  // "remetente"
QString nomeTipoPapelCte(TipoPapelCte t);      // "destinatario"
// Lower-case names, unlike the upper-case text held in CteModel::status; the two can't be compared
// directly.
QString nomeCteStatus(CteStatus s);            // "rascunho"
// The numbering follows declaration order: 0 remetente, 1 expedidor, 2 recebedor, 3 destinatario,
// 4 outros. Reordering the enumerators would give stored indexes another meaning.
TomadorTipoCte tomadorTipoCteDeIndice(const QVariant& v);
TipoPapelCte tipoPapelCteDeNome(const QVariant& v);

namespace CteDatas {
// "yyyy-MM-ddTHH:mm:ss.zzz", local time, no offset
QString texto(const QDateTime& dt);
// Lenient ISO-8601; no offset means local time. None when absent or unparsable.
std::optional<QDateTime> ler(const QVariant& v);
}  // namespace CteDatas

struct CteParticipanteModel {
  QString id;  // empty: a new UUID v7
  std::optional<QString> cteId;
  // Tells which part this participant plays. A default-built one says remetente, so code filling
  // any other slot of CteModel has to set it.
  TipoPapelCte tipoPapel = TipoPapelCte::remetente;
  std::optional<QString> pessoaId;
  QString cnpjCpf;
  std::optional<QString> inscricaoEstadual;
  QString razaoSocial;
  std::optional<QString> nomeFantasia;
  std::optional<QString> telefone;
  std::optional<QString> email;
  std::optional<QString> logradouro;
  std::optional<QString> numero;
  std::optional<QString> complemento;
  std::optional<QString> bairro;
  // Code, name and state describe one place and must change together; setting only uf to another
  // state would leave São Paulo's municipality code beside it.
  QString municipioIbge = QStringLiteral("3550308");
  QString municipioNome = QStringLiteral("SÃO PAULO");
  QString uf = QStringLiteral("SP");
  std::optional<QString> cep;
  // Goes with paisNome: replace both for a foreign participant, since neither follows the other.
  int paisCodigo = 1058;
  QString paisNome = QStringLiteral("BRASIL");

  CteParticipanteModel();
  // the canonical CPF/CNPJ (letters of a CNPJ kept)
  QString documento() const;
  std::optional<QString> cepLimpo() const;
  static CteParticipanteModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;
};

struct CteComponenteValorModel {
  QString id;
  std::optional<QString> cteId;
  QString nome;
  qint64 valorCentavos = 0;
  int ordem = 1;

  CteComponenteValorModel();
  static CteComponenteValorModel fromMap(const QVariantMap& row);
};

struct CteQuantidadeCargaModel {
  QString id;
  std::optional<QString> cteId;
  // A default line satisfies both tests of CteModel::pesoBrutoKg, by unit "01" and by the word
  // "BRUTO". As the first match wins there, the order of the list decides which line counts as the
  // gross weight.
  QString codigoUnidade = QStringLiteral("01");
  QString tipoMedida = QStringLiteral("PESO BRUTO");
  double quantidade = 0;

  CteQuantidadeCargaModel();
  static CteQuantidadeCargaModel fromMap(const QVariantMap& row);
};

struct CteDocumentoOriginarioModel {
  QString id;
  std::optional<QString> cteId;
  QString tipoDocumento = QStringLiteral("NFE");
  std::optional<QString> documentoFiscalId;
  // May hold the key as it was typed or read; use chaveLimpa() wherever the bare key is needed.
  QString chaveNfe;
  std::optional<QString> numero;
  std::optional<QString> serie;
  std::optional<QDateTime> dataEmissao;
  qint64 valorProdutosCentavos = 0;
  double pesoKg = 0;
  std::optional<QString> destinatarioNome;

  CteDocumentoOriginarioModel();
  // An NF-e key may carry the letters of an alphanumeric CNPJ in positions 7-18: digits and
  // upper-case letters are kept, everything else removed.
  QString chaveLimpa() const;
  static CteDocumentoOriginarioModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;
};

struct CteEventoModel {
  QString id;
  // Not optional, unlike in the other children: an event refers to an existing CT-e.
  QString cteId;
  QString tipoEvento;
  QString descricaoEvento;
  int sequenciaEvento = 1;
  // Evaluated anew for each object and separately from criadoEm, so the two may differ by a moment
  // even on a fresh event; don't test them for equality.
  QDateTime dataEvento = QDateTime::currentDateTime();
  std::optional<QString> justificativa;
  std::optional<QString> correcaoTexto;
  std::optional<QString> protocolo;
  std::optional<QString> cstat;
  std::optional<QString> xmotivo;
  std::optional<QString> xmlEnvio;
  std::optional<QString> xmlRetorno;
  std::optional<QString> xmlProc;  // procEventoCTe
  QDateTime criadoEm = QDateTime::currentDateTime();

  CteEventoModel();
  static CteEventoModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;
};

struct CteModel {
  QString id;
  std::optional<QString> empresaId;
  std::optional<QString> filialId;
  std::optional<QString> viagemId;
  QString emitenteCnpj;  // not stored
  QString emitenteNome;  // not stored
  qint64 numero = 1;
  QString serie = QStringLiteral("1");
  QString modelo = QStringLiteral("57");
  QString versao = QStringLiteral("4.00");
  QString ambiente = QStringLiteral("2");
  int tipoCte = 0;
  int tipoServico = 0;
  QString modal = QStringLiteral("01");
  // Anything other than exactly "1", even an empty text, makes isContingencia() true.
  QString formaEmissao = QStringLiteral("1");
  QDateTime dataEmissao = QDateTime::currentDateTime();
  std::optional<QString> cfopId;
  QString cfopCodigo = QStringLiteral("5353");
  QString naturezaOperacao = QStringLiteral("TRANSPORTE");
  QString municipioInicioIbge = QStringLiteral("3550308");
  QString municipioInicioNome = QStringLiteral("SÃO PAULO");
  QString ufInicio = QStringLiteral("SP");
  QString municipioFimIbge = QStringLiteral("3550308");
  QString municipioFimNome = QStringLiteral("SÃO PAULO");
  QString ufFim = QStringLiteral("SP");
  bool retira = false;
  // Can name a role whose participant is absent, because expedidor, recebedor and tomadorOutros
  // are optional; the fallbacks of tomador() cover that case. It returns a reference, so don't
  // keep it beyond the life of this model.
  TomadorTipoCte tomadorTipo = TomadorTipoCte::remetente;
  std::optional<QString> tomadorId;
  // Sender and recipient exist in every CteModel, even a blank one, so their presence has to be
  // judged by their contents; the optional participants below can be tested directly.
  CteParticipanteModel remetente;
  CteParticipanteModel destinatario;
  std::optional<CteParticipanteModel> expedidor;
  std::optional<CteParticipanteModel> recebedor;
  std::optional<CteParticipanteModel> tomadorOutros;
  QList<CteDocumentoOriginarioModel> documentos;
  qint64 valorTotalCargaCentavos = 0;
  QString produtoPredominante = QStringLiteral("CARGA DIVERSA");
  std::optional<QString> outrasCaracteristicas;
  QList<CteQuantidadeCargaModel> quantidades;
  qint64 valorTotalPrestacaoCentavos = 0;
  qint64 valorAReceberCentavos = 0;
  QList<CteComponenteValorModel> componentes;
  QString cstIcms = QStringLiteral("00");
  // 12.0 means 12 percent, not a factor: on a base of 100000 centavos (R$ 1.000,00) it stands for
  // 12000 centavos. Whoever changes the rate or the base must also set valorIcmsCentavos.
  double aliquotaIcms = 12.0;
  qint64 baseCalculoIcmsCentavos = 0;
  qint64 valorIcmsCentavos = 0;
  double reducaoBaseIcms = 0;
  std::optional<QString> cstIbsCbs;
  double aliquotaIbs = 0;
  double aliquotaCbs = 0;
  qint64 valorIbsCentavos = 0;
  qint64 valorCbsCentavos = 0;
  QString rntrc;
  std::optional<QString> ciot;
  std::optional<QString> veiculoTracaoPlaca;
  std::optional<QString> veiculoTracaoRenavam;
  std::optional<QString> veiculoTracaoUf;
  QString seguroResponsavel = QStringLiteral("1");
  std::optional<QString> seguradoraNome;
  std::optional<QString> seguradoraCnpj;
  std::optional<QString> seguroNumeroApolice;
  std::optional<QString> seguroNumeroAverbacao;
  // Compared exactly, case included, by the is... methods below: "autorizado" would make
  // isAutorizado(), isRascunho() and isCancelado() all false.
  QString status = QStringLiteral("RASCUNHO");
  QString chaveAcesso;
  // In the CT-e layout this number and the check digit are also parts of chaveAcesso, so the three
  // have to be set together and agree.
  std::optional<QString> codigoNumerico;
  std::optional<QString> digitoVerificador;
  std::optional<QString> protocolo;
  std::optional<QString> cstat;
  std::optional<QString> xmotivo;
  std::optional<QDateTime> dataAutorizacao;
  std::optional<QString> xmlOriginal;
  // An XML signature covers the content it signs, whitespace between tags included, so this text
  // must not be reformatted after signing.
  std::optional<QString> xmlAssinado;
  std::optional<QString> xmlProc;
  std::optional<QString> dactePdf;
  std::optional<QString> contaReceberId;
  QList<CteEventoModel> eventos;
  std::optional<QString> informacoesAdicionais;
  QDateTime criadoEm = QDateTime::currentDateTime();
  QDateTime atualizadoEm = QDateTime::currentDateTime();

  CteModel();

  // True only while the status is the authorized one: once cancelled, a CT-e answers false here
  // even if protocolo and dataAutorizacao are still filled.
  bool isAutorizado() const { return status == QLatin1String("AUTORIZADO"); }
  bool isRascunho() const { return status == QLatin1String("RASCUNHO"); }
  bool isCancelado() const { return status == QLatin1String("CANCELADO"); }
  bool isContingencia() const { return formaEmissao != QLatin1String("1"); }
  // The first quantity whose measure contains "BRUTO" or whose unit is "01"; 0 without one.
  double pesoBrutoKg() const;
  // The participant who pays for the service, by `tomadorTipo`, with the fallbacks.
  const CteParticipanteModel& tomador() const;

  // An absent member means "keep the current value", not "clear it". Moving from rejected to
  // authorized without giving xmotivo therefore carries the old reason into the copy.
  struct Alteracao {
    std::optional<QString> cstat;
    std::optional<QDateTime> dataAutorizacao;
    std::optional<QString> protocolo;
    std::optional<QString> xmlAssinado;
    std::optional<QString> xmlOriginal;
    std::optional<QString> xmlProc;
    std::optional<QString> xmotivo;
  };
  // A copy with the new status and each given value; `atualizadoEm` renewed.
  CteModel copyWith(const QString& novoStatus, const Alteracao& alteracao = {}) const;

  // Mirrors the child members of CteModel one for one; a new kind of child needs a place in both
  // and in fromMap. Members left unset stay as blank participants, absent optionals or empty
  // lists.
  struct Filhos {
    CteParticipanteModel remetente;
    CteParticipanteModel destinatario;
    std::optional<CteParticipanteModel> expedidor;
    std::optional<CteParticipanteModel> recebedor;
    std::optional<CteParticipanteModel> tomadorOutros;
    QList<CteDocumentoOriginarioModel> documentos;
    QList<CteQuantidadeCargaModel> quantidades;
    QList<CteComponenteValorModel> componentes;
    QList<CteEventoModel> eventos;
  };
  // The row supplies the scalar columns and `filhos` the rest. A new stored scalar has to be added
  // here and in toMap, or it is lost on a round trip.
  static CteModel fromMap(const QVariantMap& row, const Filhos& filhos);
  // The 67 columns of `cte`, without the children.
  QVariantMap toMap() const;
};
