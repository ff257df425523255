/*
 * Lists CT-e documents and drives their life: drafting from a four-tab dialog, transmission,
 * cancellation, event XML and DACTE printing. The list page comes from the base class, which this
 * screen feeds with columns, rows, filters and summary cards. A draft goes from dialog fields to a
 * Formulario, then through construirRascunho, which checks and converts it, and into the
 * repository. Transmission and cancellation run in the background and reload the list before
 * reporting, so messages reflect the stored row. The company and certificate read at construction
 * gate these actions, and widgets used by delayed callbacks are held weakly.
 */
#include "screens/fiscal/cte_screen.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <tuple>

#include "core/database/database_helper.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/input_formatters.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "platform/seletor_arquivos.h"
#include "repositories/certificado_digital_repository.h"
#include "repositories/cliente_repository.h"
#include "repositories/configuracao_repository.h"
#include "repositories/cte_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/fiscal_sequencia_repository.h"
#include "repositories/fornecedor_repository.h"
#include "repositories/transportadoras_ativas.h"
#include "screens/fiscal/xml_guardado.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/fiscal/cte_transmission_service.h"
#include "services/fiscal/dacte/cte_dacte_service.h"
#include "services/fiscal/fiscal_chave_acesso_helper.h"
#include "services/sync_service/sync_outbox_port.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_search_field.h"
#include "widgets/form/app_text_field.h"
#include "widgets/list/app_data_table.h"
#include "widgets/list/app_filter_row.h"
#include "widgets/list/app_list_bars.h"
#include "widgets/list/app_list_page.h"
#include "widgets/page/app_page_header.h"

namespace {

QString ctMoeda(qint64 c) { return CurrencyFormatter::formatCentavos(c); }

// An unlisted status, not just RASCUNHO, reads as "Rascunho". The raw value still decides the
// row's buttons, so a new status needs handling both here and in the rowActions of construir().
QString ctStatusTexto(const QString& s) {
  if (s == QLatin1String("AUTORIZADO")) return QStringLiteral("Autorizado");
  if (s == QLatin1String("CANCELADO")) return QStringLiteral("Cancelado");
  if (s == QLatin1String("REJEITADO")) return QStringLiteral("Rejeitado");
  if (s == QLatin1String("TRANSMITINDO")) return QStringLiteral("Transmitindo");
  return QStringLiteral("Rascunho");
}

// Takes the raw stored status, not the translated label. Drafts and documents being transmitted
// share the grey fallback.
QColor ctStatusCor(const QString& s) {
  if (s == QLatin1String("AUTORIZADO")) return QColor(0x16, 0xA3, 0x4A);
  if (s == QLatin1String("CANCELADO")) return QColor(0xDC, 0x26, 0x26);
  if (s == QLatin1String("REJEITADO")) return QColor(0xD9, 0x77, 0x06);
  return QColor(0x64, 0x74, 0x8B);
}

// Names the environment for the number sequence, so test and production documents draw from
// separate counters. Only "1" means production; any other value falls to the test sequence.
QString ctAmbienteSerie(const QString& ambiente) {
  return ambiente == QLatin1String("1") ? QStringLiteral("PRODUCAO") : QStringLiteral("HOMOLOGACAO");
}

}  // namespace

CteScreen::CteScreen(Dependencias deps, QWidget* parent) : ListaDocumentosTela(parent), deps_(std::move(deps)) {
  // Filled before the page is built because the new-document dialog calls deps_.transportadoras
  // without a null check. The fallback object lets that dialog explain that carriers are
  // unavailable.
  if (!deps_.transportadoras) deps_.transportadoras = std::make_shared<TransportadorasIndisponiveis>();
  // The page is described before carregarContexto() loads the rows that it will show.
  construir();
  carregarContexto();
}

CteScreen::~CteScreen() = default;

// This accessor and the two below prefer the object given in deps_ and otherwise use the
// process-wide one. The repositories are created per call from them, so no repository is kept
// between operations.
std::shared_ptr<Database> CteScreen::db() const {
  return deps_.database ? deps_.database : DatabaseHelper::instance().database();
}
OutboxPort* CteScreen::outbox() const { return deps_.outbox ? deps_.outbox : &SyncOutboxPort::padrao(); }
CteTransmissionService& CteScreen::transmissao() const {
  return deps_.transmissao ? *deps_.transmissao : CteTransmissionService::instance();
}

// Reads a number typed in Brazilian or plain notation: "1.250,5" gives 1250.5, "1.250" gives 1250
// and "12.5" gives 12.5. Blank and malformed text both give nullopt, so a caller that must tell
// them apart has to test the text as well.
std::optional<double> CteScreen::lerDecimal(const QString& texto) {
  QString t = texto.trimmed();
  t.remove(QStringLiteral("R$")).remove(QLatin1Char(' '));
  if (t.isEmpty()) return std::nullopt;
  // Without a comma, dots are taken as thousands marks only when they split the digits into groups
  // of three. "1.250.000" matches and loses its dots; "1250.5" does not match, so its dot stays as
  // the decimal mark.
  static const QRegularExpression milhares(QStringLiteral("^-?\\d{1,3}(\\.\\d{3})+$"));
  if (t.contains(QLatin1Char(','))) {
    // Once a comma is present it is the decimal mark, so the dots must go first. In the other
    // order, the dot made from the comma would be removed too.
    t.remove(QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
  } else if (milhares.match(t).hasMatch()) {
    t.remove(QLatin1Char('.'));
  }
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

namespace {

// Turns blank text into an absent value, so the model's optional fields hold real content or
// nothing.
std::optional<QString> ctTextoOuNada(const QString& t) {
  const QString v = t.trimmed();
  if (v.isEmpty()) return std::nullopt;
  return v;
}

// Blank, "ISENTO", or 2 to 14 digits with the usual marks of a mask.
bool ctIeAceita(const QString& texto) {
  const QString t = texto.trimmed();
  if (t.isEmpty() || t.compare(QLatin1String("ISENTO"), Qt::CaseInsensitive) == 0) return true;
  // The digit count alone is not enough: "RG 123456" has six digits but is refused for its
  // letters, while "12.345-6" passes with the same six.
  static const QRegularExpression soMascara(QStringLiteral("^[0-9./ -]+$"));
  const int digitos = DocumentNormalizer::normalizeDigits(t).size();
  return soMascara.match(t).hasMatch() && digitos >= 2 && digitos <= 14;
}

}  // namespace

// Checks the form and builds the draft in one pass. The result holds either a message for the
// user, from the first check that fails, or a complete CteModel. It neither reads nor writes the
// database, so salvarRascunho can run it once as a rehearsal and again with the real number. The
// checks come before any field of the model is filled.
CteScreen::Rascunho CteScreen::construirRascunho(const Formulario& f, const EmpresaModel& empresa, qint64 numero,
                                                 const QString& ambiente, const QDateTime& agora) {
  const QString cnpjEmpresa = DocumentNormalizer::normalizeCnpj(empresa.cnpj);
  // Refuses only when both tests fail: passing either the canonical check or the length check is
  // enough here.
  if (!DocumentNormalizer::isCanonicalCnpj(cnpjEmpresa) && !DocumentNormalizer::hasCnpjLength(cnpjEmpresa))
    return QStringLiteral("Configure o CNPJ da empresa emitente nas configurações.");
  if (f.remetenteDocumento.trimmed().isEmpty() || f.destinatarioDocumento.trimmed().isEmpty())
    return QStringLiteral("Informe os documentos do remetente e destinatário.");
  // Applies the same IE and CEP rules to both parties through pointers into the form, sender
  // first. papel only names the party in the message.
  for (const auto& [papel, ie, cep] :
       {std::tuple{QStringLiteral("remetente"), &f.remetenteIe, &f.remetenteCep},
        std::tuple{QStringLiteral("destinatário"), &f.destinatarioIe, &f.destinatarioCep}}) {
    if (!ctIeAceita(*ie))
      return QStringLiteral(
                 "IE do %1 inválida: informe os números da inscrição (até 14) ou ISENTO; deixe em branco "
                 "quando não for contribuinte do ICMS.")
          .arg(papel);
    // A blank CEP is allowed. A typed one is counted by its digits, so "12345-678" passes with
    // eight.
    if (!cep->trimmed().isEmpty() && DocumentNormalizer::normalizeDigits(*cep).size() != 8)
      return QStringLiteral("CEP do %1 inválido: informe os 8 dígitos.").arg(papel);
  }
  if (f.cfop.trimmed().isEmpty()) return QStringLiteral("Informe CFOP");
  if (f.natureza.trimmed().isEmpty()) return QStringLiteral("Informe natureza");
  // a 5xxx CFOP is a service within the state, a 6xxx one between states: the route decides
  if (const QString c = DocumentNormalizer::normalizeDigits(f.cfop);
      c.size() == 4 && (c.startsWith(QLatin1Char('5')) || c.startsWith(QLatin1Char('6'))) &&
      f.ufInicio.trimmed().size() == 2 && f.ufFim.trimmed().size() == 2) {
    // Reached only with a four-digit CFOP starting with 5 or 6 and two-letter states at both ends.
    // Case is ignored, so "sp" to "SP" counts as the same state.
    const bool interestadual = f.ufInicio.trimmed().compare(f.ufFim.trimmed(), Qt::CaseInsensitive) != 0;
    const QChar certo = interestadual ? QLatin1Char('6') : QLatin1Char('5');
    // Only the first digit is judged. With 5353 from SP to MG, certo is 6 and the message proposes
    // 6353. The phrase for the typed CFOP is the opposite of the route, which is why interestadual
    // selects "dentro do estado".
    if (c.at(0) != certo)
      return QStringLiteral("O CFOP %1 é de prestação %2, mas o serviço vai de %3 para %4: use o CFOP %5.")
          .arg(c, interestadual ? QStringLiteral("dentro do estado") : QStringLiteral("entre estados"),
               f.ufInicio.trimmed().toUpper(), f.ufFim.trimmed().toUpper(), certo + c.mid(1));
  }
  // Dots, dashes and spaces in the typed code are dropped before counting; the cleaned form is
  // also what the model stores.
  const QString ibgeIni = DocumentNormalizer::normalizeDigits(f.ibgeInicio);
  const QString ibgeFim = DocumentNormalizer::normalizeDigits(f.ibgeFim);
  if (ibgeIni.size() != 7 || ibgeFim.size() != 7)
    return QStringLiteral("Informe o código IBGE (7 dígitos) dos municípios de início e de término.");
  if (f.municipioInicio.trimmed().isEmpty() || f.municipioFim.trimmed().isEmpty() || f.ufInicio.trimmed().size() != 2 ||
      f.ufFim.trimmed().size() != 2)
    return QStringLiteral("Informe o município e a UF de início e de término da prestação.");
  const auto peso = lerDecimal(f.peso);
  // lerDecimal gives nothing for blank text as well, so the text is tested to report only a weight
  // that was typed and cannot be read. A blank one goes on as absent.
  if (!f.peso.trimmed().isEmpty() && !peso) return QStringLiteral("Peso bruto inválido: use, por exemplo, 1.250,5.");
  // Index 0 is ICMS, 1 is IBS and 2 is CBS. The model is filled from the same positions further
  // down, so the two arrays and those reads must keep one order.
  std::optional<double> aliquotas[3];
  const QString* textos[3] = {&f.aliquotaIcms, &f.aliquotaIbs, &f.aliquotaCbs};
  for (int i = 0; i < 3; ++i) {
    aliquotas[i] = lerDecimal(*textos[i]);
    // Blank is accepted and becomes a rate of 0 in the model. The bounds themselves are valid, so
    // 0 and 100 both pass.
    if (!textos[i]->trimmed().isEmpty() && (!aliquotas[i] || *aliquotas[i] < 0 || *aliquotas[i] > 100))
      return QStringLiteral("Alíquota inválida: informe um percentual entre 0 e 100 (ex.: 12,5).");
  }

  CteModel c;
  c.empresaId = empresa.id;
  c.emitenteCnpj = cnpjEmpresa;
  c.emitenteNome = empresa.razaoSocial;
  c.numero = numero;
  // A blank series means "1". salvarRascunho repeats this rule when it reserves the number; the
  // two must agree, or the number would come from a different series than the one stored.
  c.serie = f.serie.trimmed().isEmpty() ? QStringLiteral("1") : f.serie.trimmed();
  c.modelo = QStringLiteral("57");
  c.ambiente = ambiente;
  c.dataEmissao = agora;
  c.cfopCodigo = f.cfop.trimmed();
  c.naturezaOperacao = f.natureza.trimmed();
  c.municipioInicioIbge = ibgeIni;
  c.municipioInicioNome = f.municipioInicio.trimmed().toUpper();
  c.ufInicio = f.ufInicio.trimmed().toUpper();
  c.municipioFimIbge = ibgeFim;
  c.municipioFimNome = f.municipioFim.trimmed().toUpper();
  c.ufFim = f.ufFim.trimmed().toUpper();
  c.tomadorTipo = f.tomador;
  // each party is located where the service starts or ends
  c.remetente.tipoPapel = TipoPapelCte::remetente;
  c.remetente.cnpjCpf = DocumentNormalizer::normalizeCpfCnpj(f.remetenteDocumento);
  c.remetente.razaoSocial = f.remetenteNome.trimmed().toUpper();
  c.remetente.municipioIbge = ibgeIni;
  c.remetente.municipioNome = c.municipioInicioNome;
  c.remetente.uf = c.ufInicio;
  c.destinatario.tipoPapel = TipoPapelCte::destinatario;
  c.destinatario.cnpjCpf = DocumentNormalizer::normalizeCpfCnpj(f.destinatarioDocumento);
  c.destinatario.razaoSocial = f.destinatarioNome.trimmed().toUpper();
  c.destinatario.municipioIbge = ibgeFim;
  c.destinatario.municipioNome = c.municipioFimNome;
  c.destinatario.uf = c.ufFim;
  // Fills the optional address fields of one party. Sender and recipient pass through the same
  // conversion, so blanks become absent values for both.
  const auto endereco = [](CteParticipanteModel& p, const QString& ie, const QString& logradouro, const QString& numero,
                           const QString& complemento, const QString& bairro, const QString& cep) {
    p.inscricaoEstadual = ctTextoOuNada(ie);
    // Any casing accepted by the check, such as "isento", is stored as the single spelling ISENTO.
    if (p.inscricaoEstadual && p.inscricaoEstadual->compare(QLatin1String("ISENTO"), Qt::CaseInsensitive) == 0)
      p.inscricaoEstadual = QStringLiteral("ISENTO");
    p.logradouro = ctTextoOuNada(logradouro);
    p.numero = ctTextoOuNada(numero);
    p.complemento = ctTextoOuNada(complemento);
    p.bairro = ctTextoOuNada(bairro);
    p.cep = ctTextoOuNada(DocumentNormalizer::normalizeDigits(cep));
  };
  endereco(c.remetente, f.remetenteIe, f.remetenteLogradouro, f.remetenteNumero, f.remetenteComplemento,
           f.remetenteBairro, f.remetenteCep);
  endereco(c.destinatario, f.destinatarioIe, f.destinatarioLogradouro, f.destinatarioNumero, f.destinatarioComplemento,
           f.destinatarioBairro, f.destinatarioCep);
  // With a key typed, one originating document is added that carries the whole cargo value and
  // weight. The weight is 0 when that field was left blank.
  if (!f.chaveNfe.trimmed().isEmpty()) {
    CteDocumentoOriginarioModel d;
    d.chaveNfe = f.chaveNfe.trimmed();
    d.valorProdutosCentavos = f.valorCargaCentavos;
    d.pesoKg = peso.value_or(0);
    c.documentos << d;
  }
  // the gross weight typed is the cargo's quantity (unit 01, kg)
  if (peso && *peso > 0) {
    // A blank or zero weight adds no quantity entry, so the list may stay empty.
    CteQuantidadeCargaModel q;
    q.codigoUnidade = QStringLiteral("01");
    q.tipoMedida = QStringLiteral("PESO BRUTO");
    q.quantidade = *peso;
    c.quantidades << q;
  }
  c.produtoPredominante =
      f.produto.trimmed().isEmpty() ? QStringLiteral("CARGA DIVERSA") : f.produto.trimmed().toUpper();
  c.valorTotalCargaCentavos = f.valorCargaCentavos;
  c.valorTotalPrestacaoCentavos = f.valorFreteCentavos;
  c.valorAReceberCentavos = f.valorFreteCentavos;
  // The whole freight goes into a single component, so the components add up to the service total
  // and to the amount receivable. Adding another component means revisiting those two totals.
  CteComponenteValorModel comp;
  comp.nome = QStringLiteral("FRETE VALOR");
  comp.valorCentavos = f.valorFreteCentavos;
  c.componentes << comp;
  c.rntrc = f.rntrc.trimmed();
  c.cstIcms = f.cstIcms.isEmpty() ? QStringLiteral("00") : f.cstIcms;
  // These reads are safe against an absent rate because a blank field counts as 0 here; malformed
  // text was already refused above.
  c.aliquotaIcms = aliquotas[0].value_or(0);
  c.aliquotaIbs = aliquotas[1].value_or(0);
  c.aliquotaCbs = aliquotas[2].value_or(0);
  if (c.cstIcms == QLatin1String("00") || c.cstIcms == QLatin1String("20") || c.cstIcms == QLatin1String("90")) {
    c.baseCalculoIcmsCentavos = f.valorFreteCentavos;
    // Works in centavos and rounds to the nearest one: a freight of 1999 centavos at 12% is
    // 239.88, stored as 240. For CST values outside the condition, base and tax keep the model's
    // defaults even when a rate was typed.
    c.valorIcmsCentavos = std::llround(static_cast<double>(f.valorFreteCentavos) * c.aliquotaIcms / 100.0);
  }
  c.status = QStringLiteral("RASCUNHO");
  // The key depends on the number, the series and the date, so each build makes its own. A failure
  // in the helper becomes a message like the other checks, so callers see one kind of refusal from
  // this function.
  try {
    c.chaveAcesso = FiscalChaveAcessoHelper::gerarChaveAcesso(
        cnpjEmpresa, empresa.codigoUfIbge.isEmpty() ? QStringLiteral("35") : empresa.codigoUfIbge, agora,
        QStringLiteral("57"), numero, c.serie, QStringLiteral("1"));
  } catch (const std::exception& e) {
    return QStringLiteral("Não foi possível gerar a chave de acesso: ") + QString::fromUtf8(e.what());
  }
  return c;
}

// Describes the page to the base class: texts, status filter, columns and row buttons. The
// description is complete before it is handed over in the last line. The keys of the status filter
// must match the names nomeCteStatus gives, because statusDoValor compares against them.
void CteScreen::construir() {
  QPointer<CteScreen> self(this);
  ListaDocumentos::Pagina p;
  p.titulo = QStringLiteral("CT-e — Conhecimento de Transporte");
  p.trilha = QStringLiteral("Fiscal > CT-e (Modelo 57)");
  p.novo = [self] {
    if (self) self->abrirModalNovoCte();
  };
  p.rotuloNovo = QStringLiteral("Emitir CT-e");
  p.status = {{QString(), QStringLiteral("Status: Todos")},
              {QStringLiteral("autorizado"), QStringLiteral("Autorizados")},
              {QStringLiteral("rascunho"), QStringLiteral("Rascunhos")},
              {QStringLiteral("cancelado"), QStringLiteral("Cancelados")},
              {QStringLiteral("rejeitado"), QStringLiteral("Rejeitados")}};
  p.dicaBusca = QStringLiteral("Buscar por número, chave de acesso, tomador ou cidade...");
  p.colunas = {
      ListaDocumentos::coluna(QStringLiteral("NÚMERO / SÉRIE"), 2, {}, Qt::AlignLeft, QStringLiteral("numero")),
      ListaDocumentos::coluna(QStringLiteral("TOMADOR / CLIENTE"), 4, {}, Qt::AlignLeft, QStringLiteral("tomador")),
      ListaDocumentos::coluna(QStringLiteral("PRESTAÇÃO (ORIGEM → DESTINO)"), 5, {}, Qt::AlignLeft,
                              QStringLiteral("rota")),
      ListaDocumentos::coluna(QStringLiteral("VALOR DO FRETE"), 2, {}, Qt::AlignRight, QStringLiteral("valor")),
      ListaDocumentos::coluna(QStringLiteral("STATUS"), 2, 110.0, Qt::AlignCenter, QStringLiteral("status"))};
  // Index 4 is the STATUS column of the list above, so inserting a column before it means changing
  // this number. The colour reads the raw status, as the visible text is translated.
  p.colunas[4].color = [](const QVariantMap& r) {
    return ctStatusCor(r.value(QStringLiteral("statusBruto")).toString());
  };
  AppDataColumn acoes = ListaDocumentos::coluna(QStringLiteral("AÇÕES"), 2, 130.0, Qt::AlignRight, {});
  // The index comes from the table while the data sits in lista_, so it is checked before use. The
  // actions capture the screen and take the row index when clicked, then check it again, because
  // the list may have been reloaded since the buttons were made.
  acoes.rowActions = [self](int i) -> QList<AppRowAction> {
    if (!self || i < 0 || i >= self->lista_.size()) return {};
    const CteModel& c = self->lista_.at(i);
    // These three states offer transmission and nothing else: no event XML, printing or
    // cancellation until the document is authorised.
    if (c.status == QLatin1String("RASCUNHO") || c.status == QLatin1String("REJEITADO") ||
        c.status == QLatin1String("TRANSMITINDO")) {
      // a CT-e left "TRANSMITINDO" by a lost answer is sent again (same key: the authority
      // answers its duplicate with the original protocol)
      return {AppRowAction{QStringLiteral("send"), QStringLiteral("Transmitir"),
                           [self](int r) {
                             if (self && r >= 0 && r < self->lista_.size()) self->transmitir(self->lista_.at(r));
                           },
                           QColor(0x25, 0x63, 0xEB)}};
    }
    // a CT-e's kept events (procEventoCTe) are read and saved from its row
    const AppRowAction eventos{QStringLiteral("description"), QStringLiteral("XML dos Eventos"), [self](int r) {
                                 if (self && r >= 0 && r < self->lista_.size())
                                   self->abrirXmlEventos(self->lista_.at(r));
                               }};
    // A cancelled document keeps access to its event XML but can be neither printed nor cancelled
    // again from here.
    if (c.status == QLatin1String("CANCELADO")) return {eventos};
    if (c.status == QLatin1String("AUTORIZADO")) {
      return {eventos,
              AppRowAction{QStringLiteral("print"), QStringLiteral("Imprimir / Salvar DACTE"),
                           [self](int r) {
                             if (self && r >= 0 && r < self->lista_.size()) self->imprimirDacte(self->lista_.at(r));
                           },
                           QColor(0x25, 0x63, 0xEB)},
              AppRowAction{QStringLiteral("cancel"), QStringLiteral("Cancelar CT-e"),
                           [self](int r) {
                             if (self && r >= 0 && r < self->lista_.size()) self->cancelar(self->lista_.at(r));
                           },
                           QColor(0xDC, 0x26, 0x26)}};
    }
    // A status not handled above gets no buttons, even though its label falls back to "Rascunho".
    return {};
  };
  p.colunas.append(acoes);
  p.iconeVazio = QStringLiteral("local_shipping");
  p.tituloVazio = QStringLiteral("Nenhum Conhecimento de Transporte emitido");
  p.subtituloVazio = QStringLiteral("Clique no botão acima para emitir o primeiro CT-e do sistema.");
  p.itemPlural = QStringLiteral("conhecimentos");
  p.itemSingular = QStringLiteral("conhecimento");
  p.erroCarga = QStringLiteral("Não foi possível carregar os CT-e: ");
  ListaDocumentosTela::construir(p);
}

// Reads the company, then its certificate, and loads the list whatever happens. A failed read is
// only logged; the missing value is reported when an action needs it. If the certificate read is
// what fails, the company already read stays set, so drafts can still be made.
void CteScreen::carregarContexto() {
  try {
    empresa_ = EmpresaRepository(db()).getEmpresaPrincipal();
    if (empresa_) certificado_ = CertificadoDigitalRepository(db()).getPorEmpresaId(empresa_->id);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[CT-e] Empresa ou certificado não lidos: ") + QString::fromUtf8(e.what()));
  }
  carregar();
}

// Both filters are optional and go to the repository, so lista_ holds just the rows that match
// them.
QList<CteModel> CteScreen::ler(const std::optional<QString>& termo, const std::optional<CteStatus>& status) {
  return CteRepository({db(), outbox()}).listar(termo, status);
}

QString CteScreen::valorDoStatus(const CteStatus& s) const { return nomeCteStatus(s); }

std::optional<CteStatus> CteScreen::statusDoValor(const QString& valor) const {
  std::optional<CteStatus> s;
  for (CteStatus c : {CteStatus::rascunho, CteStatus::autorizado, CteStatus::rejeitado, CteStatus::cancelado})
    if (valor == nomeCteStatus(c)) s = c;
  return s;
}

// Keys must equal the field names given to the columns in construir(). A line break inside a value
// makes the second line of a cell, such as the series under the number. statusBruto has no column
// of its own: it feeds the status colour.
QVariantMap CteScreen::linha(const CteModel& c) const {
  return {{QStringLiteral("numero"), QStringLiteral("#%1\nSérie %2").arg(c.numero).arg(c.serie)},
          {QStringLiteral("tomador"), c.tomador().razaoSocial},
          {QStringLiteral("rota"), c.municipioInicioNome + QLatin1Char('/') + c.ufInicio + QStringLiteral(" → ") +
                                       c.municipioFimNome + QLatin1Char('/') + c.ufFim + QLatin1Char('\n') +
                                       c.dataEmissao.toString(QStringLiteral("dd/MM/yyyy HH:mm"))},
          {QStringLiteral("valor"), ctMoeda(c.valorTotalPrestacaoCentavos)},
          {QStringLiteral("status"), ctStatusTexto(c.status)},
          {QStringLiteral("statusBruto"), c.status}};
}

// Counts over lista_, so the cards follow the rows currently loaded and change with the filters. A
// document in TRANSMITINDO is part of the total count but not of the pending one. The amounts are
// summed in whole centavos, which avoids rounding drift.
QList<SummaryCardItem> CteScreen::cartoes() const {
  int autorizados = 0, pendentes = 0;
  qint64 total = 0;
  for (const CteModel& c : lista_) {
    autorizados += c.isAutorizado() ? 1 : 0;
    pendentes += (c.status == QLatin1String("RASCUNHO") || c.status == QLatin1String("REJEITADO")) ? 1 : 0;
    total += c.valorTotalPrestacaoCentavos;
  }
  return {{QStringLiteral("Total de CT-e"),
           QString::number(lista_.size()),
           QStringLiteral("conhecimentos registrados"),
           {},
           {}},
          {QStringLiteral("Autorizados (SEFAZ)"),
           QString::number(autorizados),
           QStringLiteral("com protocolo de autorização"),
           QColor(0x16, 0xA3, 0x4A),
           {}},
          {QStringLiteral("Rascunhos / Rejeitados"),
           QString::number(pendentes),
           QStringLiteral("pendentes de envio"),
           pendentes == 0 ? QColor(0x64, 0x74, 0x8B) : QColor(0xD9, 0x77, 0x06),
           {}},
          {QStringLiteral("Valor Total Frete"), ctMoeda(total), QStringLiteral("volume prestado acumulado"), {}, {}}};
}

// Sends one document in the background and reports on the reloaded row. Without a certificate it
// stops with a popup, and while another send is running it returns silently; in neither case is
// transmissaoConcluida emitted.
void CteScreen::transmitir(const CteModel& cte) {
  if (!certificado_) {
    showBlurredPopup(this, QStringLiteral("Certificado digital A1 não configurado na empresa."),
                     QStringLiteral("Certificado Ausente"), PopupType::error);
    return;
  }
  if (transmitindo_) return;
  // Set before the job starts and cleared in its completion callback, so a second click cannot
  // start a parallel send.
  transmitindo_ = true;
  atualizar();
  QPointer<CteScreen> self(this);
  // The job gets a pointer to the service and copies of the certificate and document, so it never
  // reads the screen's members from the background. The service must outlive the job.
  CteTransmissionService* servico = &transmissao();
  const EmpresaCertificadoDigitalModel certificado = *certificado_;
  runInBackground<CteResultadoTransmissao>(
      this, [servico, certificado, cte] { return servico->transmitirCte(certificado, cte); },
      [self, cte](CteResultadoTransmissao r, std::exception_ptr erro) {
        // The screen may be closed while the authority is answering; the result then has no one to
        // show it to and is dropped.
        if (!self) return;
        self->transmitindo_ = false;
        // An exception is put where a service message would be, so the text chosen below covers
        // both kinds of failure.
        if (erro) r.mensagem = describeException(erro);
        // the message follows what the row holds now
        self->carregar();
        std::optional<CteModel> guardado;
        for (const CteModel& c : self->lista_)
          if (c.id == cte.id) guardado = c;
        // Success needs both the service's answer and a reloaded row with the same id that is
        // authorised. The protocol shown therefore comes from the stored row rather than from the
        // answer.
        const bool autorizado = r.sucesso && guardado && guardado->isAutorizado();
        if (autorizado) {
          showBlurredPopup(self,
                           QStringLiteral("CT-e nº %1 AUTORIZADO com sucesso! Protocolo: %2")
                               .arg(guardado->numero)
                               .arg(guardado->protocolo.value_or(QString())),
                           QStringLiteral("CT-e Autorizado"), PopupType::success);
        } else {
          // The most specific text wins: the authority's reason, then the local or exception
          // message, then a fixed phrase. Empty strings are skipped like absent ones.
          const QString texto = r.xmotivo && !r.xmotivo->isEmpty()     ? *r.xmotivo
                                : r.mensagem && !r.mensagem->isEmpty() ? *r.mensagem
                                                                       : QStringLiteral("Falha na transmissão do CT-e");
          // A status code in the result means the authority answered, so the title speaks of a
          // rejection and shows the code. Without one, the title only says the document was not
          // transmitted.
          const QString titulo = r.cstat && !r.cstat->isEmpty()
                                     ? QStringLiteral("Rejeição SEFAZ (") + *r.cstat + QLatin1Char(')')
                                     : QStringLiteral("CT-e não transmitido");
          showBlurredPopup(self, texto, titulo, PopupType::error);
        }
        emit self->transmissaoConcluida(autorizado);
      });
}

// Asks for the justification and passes it on; nothing is sent from here. The document is copied
// into the handler, since its row in lista_ may be replaced while the dialog is open.
void CteScreen::cancelar(const CteModel& cte) {
  QPointer<CteScreen> self(this);
  auto* conteudo = new QWidget;
  auto* v = new QVBoxLayout(conteudo);
  v->setContentsMargins(0, 0, 0, 0);
  AppTextField::Options o;
  o.label = QStringLiteral("Justificativa do Cancelamento (mínimo 15 caracteres) *");
  o.hint = QStringLiteral("Ex: Cancelamento por erro no tomador do serviço");
  o.maxLength = 255;
  auto* campo = new AppTextField(o);
  campo->setObjectName(QStringLiteral("justificativa"));
  v->addWidget(campo);
  // The buttons start without handlers because the dialog takes them in its options, while their
  // handlers need the finished dialog.
  auto* voltar = AppButton::secondary(QStringLiteral("Voltar"), {});
  auto* confirmar = AppButton::danger(QStringLiteral("Confirmar Cancelamento"), {});
  AppDialog::Options d;
  d.subtitle = QStringLiteral("Registro do evento oficial de cancelamento na SEFAZ");
  d.actions = {voltar, confirmar};
  auto* dialogo = new AppDialog(window(), QStringLiteral("Cancelar CT-e nº %1?").arg(cte.numero), conteudo, d);
  dialogo->setObjectName(QStringLiteral("cancelarCteDialog"));
  dialogo->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<AppDialog> dp(dialogo);
  voltar->setOnPressed([dp] {
    if (dp) dp->reject();
  });
  confirmar->setOnPressed([self, dp, campo, cte] {
    // campo is a plain pointer, but it lives inside the dialog, so checking dp covers it as well.
    if (!dp || !self) return;
    const QString j = campo->text().trimmed();
    // Counted after trimming, so padding does not help: "erro no tomador" has exactly 15
    // characters and passes, while "erro no valor" has 13 and keeps the dialog open.
    if (j.size() < 15) {
      showBlurredPopup(dp, QStringLiteral("A justificativa deve conter no mínimo 15 caracteres."),
                       QStringLiteral("Justificativa Curta"), PopupType::warning);
      return;
    }
    dp->accept();
    self->confirmarCancelamento(cte, j);
  });
  dialogo->openOver();
}

// Sends the cancellation in the background with a justification already checked by the dialog; the
// length is not tested again here. cancelamentoConcluido is emitted with false even when the
// certificate is missing, so a listener gets an answer in that case too.
void CteScreen::confirmarCancelamento(const CteModel& cte, const QString& justificativa) {
  if (!certificado_) {
    showBlurredPopup(this, QStringLiteral("Certificado digital A1 não configurado na empresa."),
                     QStringLiteral("Certificado Ausente"), PopupType::error);
    emit cancelamentoConcluido(false);
    return;
  }
  QPointer<CteScreen> self(this);
  CteTransmissionService* servico = &transmissao();
  const EmpresaCertificadoDigitalModel certificado = *certificado_;
  runInBackground<CteResultadoTransmissao>(
      this,
      [servico, certificado, cte, justificativa] { return servico->cancelarCte(certificado, cte, justificativa); },
      [self, cte](CteResultadoTransmissao r, std::exception_ptr erro) {
        if (!self) return;
        if (erro) r.mensagem = describeException(erro);
        // Reloaded on failure as well as success, since the outcome is judged from the stored row:
        // a positive answer alone does not show the success popup.
        self->carregar();
        bool cancelado = false;
        for (const CteModel& c : self->lista_)
          if (c.id == cte.id) cancelado = c.isCancelado();
        if (r.sucesso && cancelado) {
          showBlurredPopup(self, QStringLiteral("CT-e Cancelado com sucesso na SEFAZ!"),
                           QStringLiteral("Cancelamento Homologado"), PopupType::success);
        } else {
          const QString texto = r.xmotivo && !r.xmotivo->isEmpty()     ? *r.xmotivo
                                : r.mensagem && !r.mensagem->isEmpty() ? *r.mensagem
                                                                       : QStringLiteral("Erro");
          showBlurredPopup(self, texto, QStringLiteral("Erro no Cancelamento"), PopupType::error);
        }
        emit self->cancelamentoConcluido(r.sucesso && cancelado);
      });
}

// Gathers the stored events of a document and opens them in a list. A read failure shows a toast
// and returns null, so a caller must check the pointer before using the dialog.
AppOverlayDialog* CteScreen::abrirXmlEventos(const CteModel& cte) {
  QList<XmlGuardado> documentos;
  try {
    for (const CteEventoModel& e : CteRepository({db(), outbox()}).listarEventos(cte.id)) {
      XmlGuardado x;
      x.descricao = e.descricaoEvento.isEmpty() ? e.tipoEvento : e.descricaoEvento;
      x.detalhe = QStringLiteral("Tipo: %1 | Protocolo: %2 | %3")
                      .arg(e.tipoEvento, e.protocolo.value_or(QStringLiteral("N/A")),
                           e.dataEvento.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")));
      // The processed XML is preferred. Without it, the XML that was sent is offered, or empty
      // text if there is neither, and registrado tells the two cases apart.
      x.registrado = e.xmlProc && !e.xmlProc->isEmpty();
      x.xml = x.registrado ? *e.xmlProc : e.xmlEnvio.value_or(QString());
      // The sequence is padded to two digits. For event type 110111 and sequence 1 with a
      // processed XML, the name is the access key followed by "-110111-01-procEventoCTe.xml". The
      // suffix changes with registrado, so a sent event is not mistaken for a processed one.
      x.nomeArquivo = cte.chaveAcesso + QLatin1Char('-') + e.tipoEvento + QLatin1Char('-') +
                      QString::number(e.sequenciaEvento).rightJustified(2, QLatin1Char('0')) +
                      (x.registrado ? QStringLiteral("-procEventoCTe.xml") : QStringLiteral("-eventoCTe.xml"));
      documentos << x;
    }
  } catch (const std::exception& e) {
    AppToast::error(this, QStringLiteral("Erro ao carregar os eventos do CT-e: ") + QString::fromUtf8(e.what()));
    return nullptr;
  }
  return XmlGuardadoUi::listar(this, QStringLiteral("Eventos do CT-e nº %1").arg(cte.numero), documentos);
}

// Builds the PDF in memory before asking where to save it, so a generation error appears without a
// pointless file dialog. Without a company it returns with no message.
void CteScreen::imprimirDacte(const CteModel& cte) {
  if (!empresa_) return;
  try {
    const ConfiguracaoRepository config(db());
    const QByteArray pdf = CteDacteService::instance().gerarDactePdf(
        cte, *empresa_, config.get(QStringLiteral("cte_portal_url")), config.get(QStringLiteral("cte_qrcode_url")));
    const auto caminho = SeletorArquivos::salvarArquivo(
        QStringLiteral("Salvar DACTE"), QStringLiteral("DACTE_%1_%2.pdf").arg(cte.numero).arg(cte.chaveAcesso.left(10)),
        QStringLiteral("Documento PDF (*.pdf)"), QStringLiteral("pdf"));
    // No path means no file was chosen; that is not an error, so nothing is shown.
    if (!caminho) return;
    QFile f(*caminho);
    // The byte count and flush() are both checked because QFile buffers its writes: a full disk
    // may show up only on flush. The success popup is reached only after both.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(pdf) != pdf.size() || !f.flush())
      throw std::runtime_error(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                                   .arg(QDir::toNativeSeparators(*caminho), f.errorString())
                                   .toStdString());
    f.close();
    showBlurredPopup(this, QStringLiteral("Documento PDF salvo com sucesso em: ") + QDir::toNativeSeparators(*caminho),
                     QStringLiteral("DACTE Salvo"), PopupType::success);
  } catch (const std::exception& e) {
    showBlurredPopup(this, QString::fromUtf8(e.what()), QStringLiteral("Erro ao Gerar DACTE"), PopupType::error);
  }
}

// Looks a dialog field up by the name it was registered under. The entries are weak, so once the
// dialog is destroyed the answer is null, the same as for an unknown name.
QWidget* CteScreen::campoNovo(const QString& nome) const {
  for (const auto& [n, w] : campos_)
    if (n == nome) return w.data();
  return nullptr;
}

// Copies the open dialog into plain values, with no checks of its own. Names here must equal those
// registered in abrirModalNovoCte: a missing or misspelt one raises no error and reads as empty
// text or 0 centavos. The cast matters too, since a currency field is not read by the text helper.
CteScreen::Formulario CteScreen::formularioDoDialogo() const {
  Formulario f;
  const auto texto = [this](const char* nome) {
    auto* c = qobject_cast<AppTextField*>(campoNovo(QString::fromLatin1(nome)));
    return c ? c->text() : QString();
  };
  const auto centavos = [this](const char* nome) -> qint64 {
    auto* c = qobject_cast<AppCurrencyField*>(campoNovo(QString::fromLatin1(nome)));
    return c ? c->centavos() : 0;
  };
  f.serie = texto("serie");
  f.cfop = texto("cfop");
  f.natureza = texto("natureza");
  f.municipioInicio = texto("municipioInicio");
  f.ibgeInicio = texto("ibgeInicio");
  f.ufInicio = texto("ufInicio");
  f.municipioFim = texto("municipioFim");
  f.ibgeFim = texto("ibgeFim");
  f.ufFim = texto("ufFim");
  // If the box is absent, the payer keeps the default of the Formulario type.
  if (auto* d = qobject_cast<AppDropdown*>(campoNovo(QStringLiteral("tomador"))))
    f.tomador = tomadorTipoCteDeIndice(d->combo()->currentData());
  f.remetenteNome = texto("remetenteNome");
  f.remetenteDocumento = texto("remetenteDocumento");
  f.destinatarioNome = texto("destinatarioNome");
  f.destinatarioDocumento = texto("destinatarioDocumento");
  f.remetenteIe = texto("remetenteIe");
  f.remetenteLogradouro = texto("remetenteLogradouro");
  f.remetenteNumero = texto("remetenteNumero");
  f.remetenteComplemento = texto("remetenteComplemento");
  f.remetenteBairro = texto("remetenteBairro");
  f.remetenteCep = texto("remetenteCep");
  f.destinatarioIe = texto("destinatarioIe");
  f.destinatarioLogradouro = texto("destinatarioLogradouro");
  f.destinatarioNumero = texto("destinatarioNumero");
  f.destinatarioComplemento = texto("destinatarioComplemento");
  f.destinatarioBairro = texto("destinatarioBairro");
  f.destinatarioCep = texto("destinatarioCep");
  f.chaveNfe = texto("chaveNfe");
  f.produto = texto("produto");
  f.peso = texto("peso");
  f.valorCargaCentavos = centavos("valorCarga");
  f.valorFreteCentavos = centavos("valorFrete");
  f.rntrc = texto("rntrc");
  if (auto* d = qobject_cast<AppDropdown*>(campoNovo(QStringLiteral("cstIcms")))) {
    const QString v = d->combo()->currentData().toString();
    f.cstIcms = v.isEmpty() ? QStringLiteral("00") : v;
  }
  f.aliquotaIcms = texto("aliquotaIcms");
  f.aliquotaIbs = texto("aliquotaIbs");
  f.aliquotaCbs = texto("aliquotaCbs");
  return f;
}

// Finds a party by CPF or CNPJ, looking among customers first and among suppliers only if no
// customer matches. Blank register values come back absent. Database errors are not caught here;
// preencherDoCadastro handles them.
std::optional<CteScreen::ParticipanteCadastrado> CteScreen::participanteDoCadastro(const QString& documento) const {
  const QString doc = DocumentNormalizer::normalizeCpfCnpj(documento);
  if (doc.isEmpty()) return std::nullopt;
  const auto presente = [](const std::optional<QString>& v) -> std::optional<QString> {
    if (!v || v->trimmed().isEmpty()) return std::nullopt;
    return v->trimmed();
  };
  // an IE only where the register says the party is a contributor: a person's RG is no IE
  const auto ieDeContribuinte = [&presente](const std::optional<QString>& v) -> std::optional<QString> {
    const auto t = presente(v);
    if (!t) return std::nullopt;
    if (t->compare(QLatin1String("ISENTO"), Qt::CaseInsensitive) == 0) return QStringLiteral("ISENTO");
    // Uses the same test as construirRascunho, so a prefilled IE does not later block the draft. A
    // register value that fails it is left out rather than offered.
    return ctIeAceita(*t) ? t : std::nullopt;
  };
  if (const auto c = ClienteRepository(db(), *outbox()).getClienteByCpfCnpj(doc)) {
    // The values are given by position, so their order must follow the struct. The empty third one
    // is the IE, decided separately below.
    ParticipanteCadastrado p{QStringLiteral("clientes"),
                             c->nome,
                             {},
                             presente(c->logradouro),
                             presente(c->numero),
                             presente(c->complemento),
                             presente(c->bairro),
                             presente(c->cep)};
    // Indicator "1" takes the number from the register and "2" gives ISENTO. With any other value
    // the IE stays absent, even if the register holds something in that field.
    const QString indicador = c->indicadorIe.trimmed();
    if (indicador == QLatin1String("1"))
      p.ie = ieDeContribuinte(c->rgIe);
    else if (indicador == QLatin1String("2"))
      p.ie = QStringLiteral("ISENTO");
    return p;
  }
  if (const auto f = FornecedorRepository(db(), *outbox()).getFornecedorByCnpjCpf(doc)) {
    ParticipanteCadastrado p{QStringLiteral("fornecedores"),
                             f->razaoSocial,
                             {},
                             presente(f->logradouro),
                             presente(f->numero),
                             presente(f->complemento),
                             presente(f->bairro),
                             presente(f->cep)};
    // The supplier's field may hold an RG, so it is read as an IE only for a 14-character
    // document, the length of a CNPJ.
    if (doc.size() == 14) p.ie = ieDeContribuinte(f->ieRg);
    return p;
  }
  return std::nullopt;
}

// Fills one party's fields from the register. papel is the name prefix, so "remetente" reads
// remetenteDocumento and writes remetenteNome, remetenteIe and so on. When nothing is found,
// values that came from the register earlier are cleared and typed ones stay.
void CteScreen::preencherDoCadastro(const QString& papel) {
  auto* doc = qobject_cast<AppTextField*>(campoNovo(papel + QStringLiteral("Documento")));
  if (!doc) return;
  std::optional<ParticipanteCadastrado> p;
  try {
    p = participanteDoCadastro(doc->text());
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[CT-e] Cadastro do participante não lido: ") + QString::fromUtf8(e.what()));
  }
  // a field still holding what the register put there follows the register; one the user
  // typed over is theirs
  const char* const kDoCadastro = "valorDoCadastro";
  const auto preencher = [&](const char* campo, const std::optional<QString>& valor) {
    auto* c = qobject_cast<AppTextField*>(campoNovo(papel + QString::fromLatin1(campo)));
    if (!c) return;
    const QString anterior = c->property(kDoCadastro).toString();
    const QString atual = c->text().trimmed();
    // Suppose the register put "Rua A" here. Untouched, it is replaced on the next lookup; changed
    // to "Rua B", it no longer equals the remembered value and is kept. An empty field is open to
    // filling whatever it held before.
    if (!atual.isEmpty() && atual != anterior) return;
    const QString novo = valor.value_or(QString());
    c->setText(novo);
    // Remembered on the widget itself, so the next lookup can tell a register value from a typed
    // one. An empty value is stored too, which resets the memory after a lookup without a match.
    c->setProperty(kDoCadastro, novo);
  };
  preencher("Nome", p ? std::optional<QString>(p->nome) : std::nullopt);
  preencher("Ie", p ? p->ie : std::nullopt);
  preencher("Logradouro", p ? p->logradouro : std::nullopt);
  preencher("Numero", p ? p->numero : std::nullopt);
  preencher("Complemento", p ? p->complemento : std::nullopt);
  preencher("Bairro", p ? p->bairro : std::nullopt);
  preencher("Cep", p ? p->cep : std::nullopt);
  // The label is found by object name in the open dialog. It names the register used, goes blank
  // with a blank document, and otherwise asks for the data by hand.
  if (auto* origem = dialogo_ ? dialogo_->findChild<QLabel*>(papel + QStringLiteral("Origem")) : nullptr)
    origem->setText(p ? QStringLiteral("Dados do cadastro de %1.").arg(p->origem)
                    : doc->text().trimmed().isEmpty()
                        ? QString()
                        : QStringLiteral("Documento fora do cadastro: informe a IE e o endereço."));
}

// Builds the dialog for a new draft and registers its inputs in campos_, through which
// formularioDoDialogo and preencherDoCadastro find them. The company must be loaded, as its city,
// IBGE code and state are read below to prefill the start of the route.
void CteScreen::abrirModalNovoCte() {
  if (!empresa_) {
    showBlurredPopup(this, QStringLiteral("Configure a Empresa emissora antes de emitir CT-e."),
                     QStringLiteral("Empresa Não Configurada"), PopupType::warning);
    return;
  }
  // campoNovo returns the first entry with a given name, so entries from an earlier dialog would
  // hide the new fields if they stayed.
  campos_.clear();
  QPointer<CteScreen> self(this);
  auto* abas = new QTabWidget;
  abas->setObjectName(QStringLiteral("abasNovoCte"));
  const auto pagina = [abas](const QString& titulo) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(4, 8, 4, 4);
    abas->addTab(w, titulo);
    return v;
  };
  // Adds a full-width text field and registers it. The name serves both as object name and as the
  // key in campos_, so renaming one means changing its readers as well.
  const auto texto = [this](QVBoxLayout* v, const char* nome, const QString& rotulo, const QString& inicial,
                            const QString& dica = {}, bool obrigatorio = false) {
    AppTextField::Options o;
    o.label = rotulo;
    o.initialValue = inicial;
    o.hint = dica;
    o.isRequired = obrigatorio;
    auto* c = new AppTextField(o);
    c->setObjectName(QString::fromLatin1(nome));
    v->addWidget(c);
    campos_.append({QString::fromLatin1(nome), c});
    return c;
  };
  const auto titulo = [](QVBoxLayout* v, const QString& t) {
    auto* l = new QLabel(t);
    l->setStyleSheet(QStringLiteral("font-weight:600;color:#334155;margin-top:6px;"));
    v->addWidget(l);
  };

  QVBoxLayout* p1 = pagina(QStringLiteral("1. Prestação"));
  // fields side by side: each row is a layout of its own
  const auto linhaDe = [](QVBoxLayout* v) {
    auto* h = new QHBoxLayout;
    h->setSpacing(10);
    v->addLayout(h);
    return h;
  };
  // Same registration as texto(), but in a horizontal row, where peso is the field's share of the
  // width: 3, 2 and 1 give the city half of the row.
  const auto emLinha = [this](QHBoxLayout* h, const char* nome, const QString& rotulo, const QString& inicial, int peso,
                              const QString& dica = {}) {
    AppTextField::Options o;
    o.label = rotulo;
    o.initialValue = inicial;
    o.hint = dica;
    auto* c = new AppTextField(o);
    c->setObjectName(QString::fromLatin1(nome));
    h->addWidget(c, peso);
    campos_.append({QString::fromLatin1(nome), c});
  };
  QHBoxLayout* l1 = linhaDe(p1);
  emLinha(l1, "serie", QStringLiteral("Série"), QStringLiteral("1"), 1);
  emLinha(l1, "cfop", QStringLiteral("CFOP (ex: 5353) *"), QStringLiteral("5353"), 1);
  auto* numero = new QLabel(QStringLiteral("Número CT-e: o próximo da série do modelo 57, reservado ao salvar."));
  numero->setObjectName(QStringLiteral("numeroInfo"));
  numero->setWordWrap(true);
  numero->setStyleSheet(QStringLiteral("color:#64748B;"));
  p1->addWidget(numero);
  texto(p1, "natureza", QStringLiteral("Natureza da Operação *"), QStringLiteral("PRESTACAO DE SERVICO DE TRANSPORTE"));
  titulo(p1, QStringLiteral("Início e Término da Prestação"));
  QHBoxLayout* l2 = linhaDe(p1);
  emLinha(l2, "municipioInicio", QStringLiteral("Município Início *"), empresa_->cidade.value_or(QString()), 3);
  emLinha(l2, "ibgeInicio", QStringLiteral("Código IBGE Início *"), empresa_->codigoMunicipioIbge.value_or(QString()),
          2, QStringLiteral("7 dígitos"));
  emLinha(l2, "ufInicio", QStringLiteral("UF Início *"), empresa_->uf, 1);
  QHBoxLayout* l3 = linhaDe(p1);
  emLinha(l3, "municipioFim", QStringLiteral("Município Fim *"), {}, 3);
  emLinha(l3, "ibgeFim", QStringLiteral("Código IBGE Fim *"), {}, 2, QStringLiteral("7 dígitos"));
  emLinha(l3, "ufFim", QStringLiteral("UF Fim *"), {}, 1);
  p1->addStretch();
  // the CFOP follows the route: 5xxx within the state, 6xxx between states
  {
    auto* cfop = qobject_cast<AppTextField*>(campoNovo(QStringLiteral("cfop")));
    auto* ufIni = qobject_cast<AppTextField*>(campoNovo(QStringLiteral("ufInicio")));
    auto* ufFim = qobject_cast<AppTextField*>(campoNovo(QStringLiteral("ufFim")));
    if (cfop && ufIni && ufFim) {
      // Corrects the first digit as the states are typed: with 5353 and SP already set, typing MG
      // yields 6353, and returning to SP restores 5353. It waits until both states have two
      // letters, and leaves a CFOP that is not four characters long or starts with another digit
      // alone.
      const auto seguirRota = [cfop, ufIni, ufFim] {
        const QString a = ufIni->text().trimmed(), b = ufFim->text().trimmed();
        const QString c = cfop->text().trimmed();
        if (a.size() != 2 || b.size() != 2 || c.size() != 4 ||
            !(c.startsWith(QLatin1Char('5')) || c.startsWith(QLatin1Char('6'))))
          return;
        const QChar certo = a.compare(b, Qt::CaseInsensitive) != 0 ? QLatin1Char('6') : QLatin1Char('5');
        if (c.at(0) != certo) cfop->setText(certo + c.mid(1));
      };
      // Only the state fields trigger the rule. A CFOP edited by hand afterwards is not rewritten
      // at once, but construirRascunho checks it against the route on saving. cfop as the context
      // object ends the connection with that field.
      connect(ufIni->input(), &QLineEdit::textChanged, cfop, seguirRota);
      connect(ufFim->input(), &QLineEdit::textChanged, cfop, seguirRota);
    }
  }

  QVBoxLayout* p2 = pagina(QStringLiteral("2. Participantes"));
  AppDropdown::Options tom;
  tom.label = QStringLiteral("Quem é o Tomador do Serviço? (Pagador do Frete) *");
  // The integer must be one of the item keys below, as the same number is turned back into the
  // enum when the form is read.
  tom.value = static_cast<int>(TomadorTipoCte::remetente);
  tom.items = {
      {static_cast<int>(TomadorTipoCte::remetente), QStringLiteral("Remetente (Frete CIF / Origem)"), {}},
      {static_cast<int>(TomadorTipoCte::destinatario), QStringLiteral("Destinatário (Frete FOB / Destino)"), {}},
      {static_cast<int>(TomadorTipoCte::outros), QStringLiteral("Outro Tomador / Terceiro"), {}}};
  // the form reads the box's choice on save: a drop-down given nothing to tell stays greyed out
  const auto lidoAoSalvar = [](const QVariant&) {};
  tom.onChanged = lidoAoSalvar;
  auto* tomador = new AppDropdown(tom);
  tomador->setObjectName(QStringLiteral("tomador"));
  p2->addWidget(tomador);
  campos_.append({QStringLiteral("tomador"), tomador});
  const auto participante = [&](const QString& papel, const QString& tituloParte, const QString& rotuloNome) {
    // Joins role and field into a name such as "remetenteCep". The temporary byte array lives
    // until the end of each emLinha call, which copies the text, so the pointer from constData()
    // must not be stored.
    const auto nome = [&papel](const char* campo) { return (papel + QString::fromLatin1(campo)).toLatin1(); };
    titulo(p2, tituloParte);
    QHBoxLayout* a = linhaDe(p2);
    emLinha(a, nome("Nome").constData(), rotuloNome, {}, 3);
    emLinha(a, nome("Documento").constData(), QStringLiteral("CNPJ/CPF *"), {}, 2);
    emLinha(a, nome("Ie").constData(), QStringLiteral("IE"), {}, 2, QStringLiteral("ISENTO ou em branco"));
    QHBoxLayout* b = linhaDe(p2);
    emLinha(b, nome("Logradouro").constData(), QStringLiteral("Logradouro"), {}, 3);
    emLinha(b, nome("Numero").constData(), QStringLiteral("Número"), {}, 1, QStringLiteral("S/N"));
    emLinha(b, nome("Complemento").constData(), QStringLiteral("Complemento"), {}, 2);
    emLinha(b, nome("Bairro").constData(), QStringLiteral("Bairro"), {}, 2);
    emLinha(b, nome("Cep").constData(), QStringLiteral("CEP"), {}, 2, QStringLiteral("00000-000"));
    auto* origem = new QLabel;
    origem->setObjectName(papel + QStringLiteral("Origem"));
    origem->setWordWrap(true);
    origem->setStyleSheet(QStringLiteral("color:#64748B;"));
    p2->addWidget(origem);
    // The lookup runs when editing finishes, not on every keystroke, which spares a database read
    // for each partial document. papel is captured by copy because the handler outlives this
    // helper's call.
    if (auto* doc = qobject_cast<AppTextField*>(campoNovo(papel + QStringLiteral("Documento"))))
      connect(doc->input(), &QLineEdit::editingFinished, this, [self, papel] {
        if (self) self->preencherDoCadastro(papel);
      });
  };
  participante(QStringLiteral("remetente"), QStringLiteral("Remetente (Origem da Carga)"),
               QStringLiteral("Razão Social Remetente *"));
  participante(QStringLiteral("destinatario"), QStringLiteral("Destinatário (Entrega da Carga)"),
               QStringLiteral("Razão Social Destinatário *"));
  p2->addStretch();

  QVBoxLayout* p3 = pagina(QStringLiteral("3. Carga e Frete"));
  texto(p3, "chaveNfe", QStringLiteral("Chave de Acesso da NF-e Transportada (44 dígitos)"), {},
        QStringLiteral("Opcional (se houver NF-e vinculada)"));
  QHBoxLayout* c1 = linhaDe(p3);
  emLinha(c1, "produto", QStringLiteral("Produto Predominante *"), {}, 2);
  emLinha(c1, "peso", QStringLiteral("Peso Bruto (KG) *"), {}, 1, QStringLiteral("ex.: 1.250,5"));
  QHBoxLayout* c2 = linhaDe(p3);
  // Both amounts use currency fields, which formularioDoDialogo reads as whole centavos, so they
  // never pass through lerDecimal.
  for (const auto& [nome, rotulo] : {std::pair{"valorCarga", QStringLiteral("Valor Total da Carga (R$) *")},
                                     std::pair{"valorFrete", QStringLiteral("Valor Total do Frete (R$) *")}}) {
    AppTextField::Options o;
    o.label = rotulo;
    o.hint = QStringLiteral("0,00");
    auto* c = new AppCurrencyField(o);
    c->setObjectName(QString::fromLatin1(nome));
    c2->addWidget(c, 1);
    campos_.append({QString::fromLatin1(nome), c});
  }
  texto(p3, "rntrc", QStringLiteral("RNTRC do Transportador *"), {});
  // the carriers come from the transport register; until it exists there is none to pick
  AppDropdown::Options tr;
  tr.label = QStringLiteral("Transportadora");
  for (const TransportadoraResumo& t : deps_.transportadoras->listarAtivas())
    tr.items.append({t.id, t.razaoSocial, {}});
  tr.hint = tr.items.isEmpty() ? QStringLiteral("Nenhuma opção disponível") : QStringLiteral("Selecione uma opção");
  // With no carriers the box is disabled and its hint changes; the notice below then says whether
  // the register is empty or not available.
  tr.enabled = !tr.items.isEmpty();
  auto* transportadoras = new AppDropdown(tr);
  transportadoras->setObjectName(QStringLiteral("transportadora"));
  p3->addWidget(transportadoras);
  campos_.append({QStringLiteral("transportadora"), transportadoras});
  if (tr.items.isEmpty()) {
    auto* aviso = new QLabel(
        deps_.transportadoras->disponivel()
            ? QStringLiteral("Nenhuma transportadora ativa cadastrada.")
            : QStringLiteral("O cadastro de transportadoras ainda não está disponível: nenhuma transportadora pode ser "
                             "escolhida. Informe o RNTRC acima."));
    aviso->setObjectName(QStringLiteral("avisoTransportadoras"));
    aviso->setWordWrap(true);
    aviso->setStyleSheet(QStringLiteral("color:#B45309;"));
    p3->addWidget(aviso);
  }
  p3->addStretch();

  QVBoxLayout* p4 = pagina(QStringLiteral("4. Tributos"));
  AppDropdown::Options cst;
  cst.label = QStringLiteral("CST ICMS do Transporte");
  // The item keys are the codes that construirRascunho compares when deciding whether to compute
  // ICMS, so a new option must be considered there too.
  cst.value = QStringLiteral("00");
  cst.items = {{QStringLiteral("00"), QStringLiteral("00 - Tributação Integral"), {}},
               {QStringLiteral("20"), QStringLiteral("20 - Com redução de base de cálculo"), {}},
               {QStringLiteral("45"), QStringLiteral("40/41/45 - Isenção / Não Incidência"), {}},
               {QStringLiteral("60"), QStringLiteral("60 - ICMS Cobrado Anteriormente por ST"), {}},
               {QStringLiteral("90"), QStringLiteral("90 - Outros / Simples Nacional"), {}}};
  cst.onChanged = lidoAoSalvar;
  auto* cstIcms = new AppDropdown(cst);
  cstIcms->setObjectName(QStringLiteral("cstIcms"));
  p4->addWidget(cstIcms);
  campos_.append({QStringLiteral("cstIcms"), cstIcms});
  texto(p4, "aliquotaIcms", QStringLiteral("Alíquota ICMS (%)"), {}, QStringLiteral("ex.: 12,00"));
  titulo(p4, QStringLiteral("Reforma Tributária 2026 (IBS / CBS)"));
  texto(p4, "aliquotaIbs", QStringLiteral("Alíquota IBS (%)"), {});
  texto(p4, "aliquotaCbs", QStringLiteral("Alíquota CBS (%)"), {});
  p4->addStretch();

  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {});
  auto* salvar = AppButton::primary(QStringLiteral("Salvar Rascunho"), {});
  salvar->setIconName(QStringLiteral("check"));
  salvar->setObjectName(QStringLiteral("salvarRascunho"));
  AppDialog::Options o;
  o.subtitle = QStringLiteral("Emissão e parametrização técnica do transporte de carga intermunicipal/interestadual");
  o.actions = {cancelar, salvar};
  o.maxWidth = 720;
  auto* dialogo =
      new AppDialog(window(), QStringLiteral("Novo CT-e — Conhecimento de Transporte (Modelo 57)"), abas, o);
  dialogo->setObjectName(QStringLiteral("novoCteDialog"));
  dialogo->setAttribute(Qt::WA_DeleteOnClose);
  // Kept so that later steps can place popups over the dialog, find its labels and close it after
  // saving. The dialog deletes itself on closing, so the member is tested before each use.
  dialogo_ = dialogo;
  QPointer<AppDialog> dp(dialogo);
  cancelar->setOnPressed([dp] {
    if (dp) dp->reject();
  });
  // The form is read at the moment of the click. The button does not close the dialog;
  // salvarRascunho does so only after a successful save.
  salvar->setOnPressed([self] {
    if (self) self->salvarRascunho(self->formularioDoDialogo());
  });
  dialogo->openOver();
}

// Validates, takes a number and stores the draft, in that order. A refusal or an error leaves the
// dialog open with the typed data intact, so the user can correct it and save again.
void CteScreen::salvarRascunho(const Formulario& f) {
  if (!empresa_) return;
  const auto campoErro = [this](const char* nome, const QString& erro) {
    if (auto* c = qobject_cast<AppTextField*>(campoNovo(QString::fromLatin1(nome)))) c->setErrorText(erro);
  };
  // Both fields are updated before the return below, so two missing values are marked together. An
  // empty text clears the mark left by an earlier attempt.
  campoErro("cfop", f.cfop.trimmed().isEmpty() ? QStringLiteral("Informe CFOP") : QString());
  campoErro("natureza", f.natureza.trimmed().isEmpty() ? QStringLiteral("Informe natureza") : QString());
  if (f.cfop.trimmed().isEmpty() || f.natureza.trimmed().isEmpty()) return;
  try {
    // Any setting other than "1", including an absent one, selects "2", so production must be
    // chosen explicitly.
    const QString ambiente =
        ConfiguracaoRepository(db()).get(QStringLiteral("fiscal_ambiente"), QStringLiteral("2")) == QLatin1String("1")
            ? QStringLiteral("1")
            : QStringLiteral("2");
    // the checks run before a number is taken from the series
    const Rascunho previa = construirRascunho(f, *empresa_, 1, ambiente, QDateTime::currentDateTime());
    // The first build uses number 1 merely to run the checks, and its model is discarded. A form
    // with errors therefore does not use up a number.
    if (const QString* erro = std::get_if<QString>(&previa)) {
      // The popup titles are chosen by the opening words of the messages from construirRascunho.
      // Rewording either message there without changing these prefixes would bring back the
      // general title.
      const bool empresaSemCnpj = erro->startsWith(QStringLiteral("Configure o CNPJ"));
      const bool semDocumentos = erro->startsWith(QStringLiteral("Informe os documentos"));
      showBlurredPopup(dialogo_ ? static_cast<QWidget*>(dialogo_.data()) : this, *erro,
                       empresaSemCnpj  ? QStringLiteral("Empresa Emitente não configurada")
                       : semDocumentos ? QStringLiteral("Participantes Obrigatórios")
                                       : QStringLiteral("Dados Incompletos"),
                       PopupType::error);
      return;
    }
    const QString serie = f.serie.trimmed().isEmpty() ? QStringLiteral("1") : f.serie.trimmed();
    // The right is required before a number is reserved. The result stays in a named variable so
    // that it lives through the reservation and the save; do not turn it into a discarded
    // temporary.
    const auto emissao = GuardaDeAcesso::exigir(
        {.codigo = QStringLiteral("FISCAL_CTE_EMIT"), .descricao = QStringLiteral("emitir CT-e")}, db());
    // The environment and series used here must be those the model receives, as together they pick
    // the counter the number is taken from.
    const qint64 numero = FiscalSequenciaRepository(db()).reservarProximoNumero(empresa_->id, ctAmbienteSerie(ambiente),
                                                                                QStringLiteral("57"), serie);
    const Rascunho r = construirRascunho(f, *empresa_, numero, ambiente, QDateTime::currentDateTime());
    // The second build has a new number and time, and so a new key. Should it yield a message
    // after all, std::get throws bad_variant_access, which the handler below catches, and nothing
    // is stored.
    const CteModel& cte = std::get<CteModel>(r);
    CteRepository({db(), outbox()}).salvar(cte);
  } catch (const std::exception& e) {
    showBlurredPopup(dialogo_ ? static_cast<QWidget*>(dialogo_.data()) : this,
                     QStringLiteral("Não foi possível salvar o rascunho: ") + QString::fromUtf8(e.what()),
                     QStringLiteral("Erro ao Salvar"), PopupType::error);
    return;
  }
  // Reached only after the draft is stored. The list is reloaded before the signal, so listeners
  // find the screen already up to date.
  if (dialogo_) dialogo_->accept();
  carregar();
  emit rascunhoSalvo();
}
