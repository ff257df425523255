/*
 * Runs the page on which an operator fills in and sends a new NFS-e. The constructor builds the
 * widgets and postpones the database reads; fields register under a name in campos_, and
 * formulario() turns them into plain values. emitirNfse checks those values, builds the DPS, sends
 * it on a background thread and hands the answer to concluirEmissao. The members nfse_, dps_, xml_
 * and transmitindo_ decide what the buttons may do, so a change to them has to be followed by
 * atualizarResultado or atualizarRodape. Text snapshots of the form tell whether leaving would
 * lose work.
 */
#include "screens/nfse/nfse_emissao_dialog.h"
#include "core/widgets/rotulos_texto_simples.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

#include "core/database/database_helper.h"
#include "core/utils/document_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/input_formatters.h"
#include "core/utils/log.h"
#include "core/utils/mask_utils.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "platform/seletor_arquivos.h"
#include "repositories/configuracao_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "repositories/nfse_repository.h"
#include "screens/fiscal/pagina_sobreposta.h"
#include "screens/nfse/selecionar_tomador_dialog.h"
#include "screens/servicos/servicos_screen.h"
#include "services/clientes/cep_service.h"
#include "services/clientes/clientes_repositorio.h"
#include "services/email/email_service.h"
#include "services/nfse/dps_xml_builder.h"
#include "services/nfse/nfse_tax_service.h"
#include "services/printing/documento_impressao_apoio.h"
#include "services/produtos/produto_busca_inteligente_service.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"
#include "widgets/impressao/modal_impressao_exportacao.h"
#include "widgets/page/app_form_page.h"

namespace {

// Dot colours of the history lines: blue for preparing and validating, green for sending and
// authorisation, red for errors, grey for a cleared form.
const QColor emKAzul(0x02, 0x84, 0xC7);
const QColor emKVerde(0x15, 0x80, 0x3D);
const QColor emKVermelho(0xDC, 0x26, 0x26);
const QColor emKCinza(0x94, 0xA3, 0xB8);

// The authorised NFS-e to the taker through the company's SMTP server, its XML attached.
void emEnviarNfsePorEmail(QWidget* tela, const NfseModel& nfse, const QString& para, bool avisarSucesso,
                          std::function<void()> aoEnviar) {
  // The temporary folder removes itself when its last owner goes. The background job captures this
  // shared pointer, so the attachment is still on disk while the mail is being sent; a plain local
  // would delete it as soon as this function returned.
  auto pasta = std::make_shared<QTemporaryDir>();
  const QString arquivo = pasta->filePath(QStringLiteral("NFSe_%1.xml").arg(nfse.numeroNfse));
  QFile f(arquivo);
  const QByteArray bytes = nfse.xmlNfse.toUtf8();
  // The size is compared in bytes of UTF-8, so a partly written attachment counts as a failure and
  // no mail leaves.
  if (!pasta->isValid() || !f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
    AppToast::error(tela, QStringLiteral("E-mail não enviado: não foi possível preparar o XML da NFS-e."));
    return;
  }
  // Closing writes out what is still buffered, which must happen before the other thread opens the
  // file.
  f.close();
  // The settings are read here, before the job starts, and travel into it by value. Missing
  // settings end in a warning: the NFS-e itself is not affected by a mail that cannot be sent.
  const ConfiguracaoSmtp smtp = DocumentoImpressaoApoio::configuracaoSmtp();
  if (!smtp.temSmtpConfigurado()) {
    AppToast::warning(tela, QStringLiteral("E-mail não enviado: configure o SMTP em Configurações da Empresa."));
    return;
  }
  const QString assunto = QStringLiteral("NFS-e nº %1").arg(nfse.numeroNfse);
  const QString corpo =
      QStringLiteral("Segue a NFS-e nº %1, chave de acesso %2.").arg(nfse.numeroNfse).arg(nfse.chaveAcesso);
  // The page may be closed while the mail is under way. Then the answer is dropped: no message and
  // no callback.
  QPointer<QWidget> t(tela);
  runInBackground<ResultadoEnvioEmail>(
      tela,
      [pasta, arquivo, assunto, smtp, para, corpo] {
        return EmailService::instance().enviarDocumento(arquivo, assunto, smtp, para, corpo);
      },
      [t, avisarSucesso, aoEnviar](ResultadoEnvioEmail r, std::exception_ptr erro) {
        if (!t) return;
        // There are two ways to fail, an exception thrown in the job or a result that says the
        // mail was not sent. The text shown comes from whichever applies.
        if (erro || !r.enviado()) {
          AppToast::error(t, QStringLiteral("E-mail não enviado: ") + (erro ? describeException(erro) : r.mensagem));
          return;
        }
        // The callback runs after a confirmed sending, which is when callers write their history
        // line. The extra message is for the manual resend; the automatic mail after an emission
        // passes false.
        if (aoEnviar) aoEnviar();
        if (avisarSucesso) AppToast::success(t, QStringLiteral("E-mail enviado com sucesso!"));
      });
}

QColor emCorPrimaria() { return QApplication::palette().color(QPalette::Highlight); }

// Spaces are not trimmed here, so callers pass text that is already trimmed or normalised.
// Otherwise a lone space would count as a value.
std::optional<QString> emSeNaoVazio(const QString& t) { return t.isEmpty() ? std::nullopt : std::optional<QString>(t); }

// Rounding is needed because many decimal amounts have no exact binary form: 1.15 * 100 gives
// 114.99999999999999, which a plain cast would turn into 114 centavos instead of 115.
qint64 emCentavos(double reais) { return static_cast<qint64>(std::llround(reais * 100.0)); }

// The frame takes over the given layout and its widgets. The icone text goes into the title's
// object name, as in titulo_tomador.
QWidget* emCartao(const QString& icone, const QString& titulo, QLayout* conteudo) {
  auto* w = new QFrame;
  w->setObjectName(QStringLiteral("cartaoEmissao"));
  w->setStyleSheet(QStringLiteral("#cartaoEmissao{background:white;border:1px solid #E2E8F0;border-radius:10px;}"));
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(16, 12, 16, 14);
  auto* t = rico(new QLabel(QStringLiteral("<b>") + titulo.toHtmlEscaped() + QStringLiteral("</b>")));
  t->setObjectName(QStringLiteral("titulo_") + icone);
  t->setStyleSheet(QStringLiteral("font-size:15px;color:#0F172A;"));
  v->addWidget(t);
  v->addLayout(conteudo);
  return w;
}

// Returns a text colour with a background declaration behind it, made to be inserted after
// "color:". Status names match in any case and with or without accents; others, such as INFO, get
// grey.
QString emStatusCorTexto(const QString& status) {
  const QString s = status.toUpper();
  if (s == QLatin1String("ENVIO")) return QStringLiteral("#15803D;background:#DCFCE7");
  if (s == QStringLiteral("VALIDAÇÃO") || s == QLatin1String("VALIDACAO"))
    return QStringLiteral("#0284C7;background:#E0F2FE");
  if (s == QStringLiteral("GERAÇÃO") || s == QLatin1String("GERACAO"))
    return QStringLiteral("#0284C7;background:#EAF0FD");
  if (s == QLatin1String("ERRO")) return QStringLiteral("#DC2626;background:#FEE2E2");
  return QStringLiteral("#475569;background:#F1F5F9");
}

// The position in this list is meaningful: emCodigoRegime derives the code from the index, and the
// dropdown starts on the first entry. An option inserted in the middle would shift the codes of
// those after it.
const QStringList emKRegimes{QStringLiteral("6 - Microempresa ou EPP (Simples Nacional)"),
                             QStringLiteral("Nenhum"),
                             QStringLiteral("1 - Ato cooperado (Cooperativa)"),
                             QStringLiteral("2 - Estimativa"),
                             QStringLiteral("3 - Microempresa Municipal"),
                             QStringLiteral("4 - Notário ou Registrador"),
                             QStringLiteral("5 - Profissional Autônomo"),
                             QStringLiteral("6 - Sociedade de Profissionais")};

// The code is the index less one: "2 - Estimativa" sits at index 3 and gives 2, "6 - Sociedade de
// Profissionais" at index 7 gives 6. The first two entries and unknown text give 0. The whole text
// is compared, since two entries begin with 6.
int emCodigoRegime(const QString& texto) {
  // the first option is the company's Simples Nacional regime, not a special one
  for (int i = 2; i < emKRegimes.size(); ++i)
    if (texto == emKRegimes.at(i)) return i - 1;
  return 0;
}

}  // namespace

NfseEmissaoDialog::NfseEmissaoDialog(std::function<void()> fechar, QWidget* parent)
    : QWidget(parent), fechar_(std::move(fechar)) {
  setObjectName(QStringLiteral("nfseEmissaoDialog"));
  construir();
  QPointer<NfseEmissaoDialog> self(this);
  // A delay of zero runs the load on the next turn of the event loop, so the constructor returns
  // before the database is read and the waiting label can be seen. If the page is destroyed first,
  // nothing runs.
  QTimer::singleShot(0, this, [self] {
    if (self) self->carregarDadosIniciais();
  });
}

NfseEmissaoDialog::~NfseEmissaoDialog() = default;

// Opens the page over contexto and reports once it is closed. The result travels through a shared
// optional: the page's close function fills it and the closing callback reads it. It is empty if
// no emission got an answer.
void NfseEmissaoDialog::show(QWidget* contexto,
                             std::function<void(std::optional<NFSeEmissaoResultadoGeral>)> aoFechar) {
  auto guardado = std::make_shared<std::optional<NFSeEmissaoResultadoGeral>>();
  abrirPaginaSobreposta(
      contexto,
      [guardado](std::function<void()> fechar) -> QWidget* {
        auto* p = new NfseEmissaoDialog;
        QPointer<NfseEmissaoDialog> pp(p);
        // Set after construction because the function needs a pointer to the page it belongs to.
        // The result is copied out before the overlay is told to close, while the page still
        // exists.
        p->fechar_ = [pp, guardado, fechar] {
          if (pp) *guardado = pp->recebido_;
          fechar();
        };
        return p;
      },
      [guardado, aoFechar] {
        if (aoFechar) aoFechar(*guardado);
      });
}

// The flag lets the closing function run a single time, however many ways out are triggered. It
// also makes a late answer from an emission be ignored.
void NfseEmissaoDialog::fechar() {
  if (fechado_) return;
  fechado_ = true;
  if (fechar_) fechar_();
}

// Flattens what the operator can change into one string, so that two states can be compared. The
// taker, the municipal registration and the mail option come from members, the rest from the
// registered widgets. Typing a value and then restoring it gives the same string and counts as
// unchanged.
QString NfseEmissaoDialog::retratoDaEdicao() const {
  const NfseTomadorValores& t = tomador_;
  QStringList r{t.busca,
                t.tipoPessoa,
                t.cpfCnpj,
                t.inscricaoMunicipal,
                t.nome,
                t.telefone,
                t.email,
                t.cep,
                t.uf,
                t.cidade,
                t.logradouro,
                t.numero,
                t.bairro,
                t.complemento,
                t.ibge,
                prestadorIm_,
                enviarEmail_ ? QStringLiteral("1") : QString()};
  // The name goes in front of each value. A widget that is gone, or of neither type, fails both
  // casts and adds nothing.
  for (const auto& [nome, w] : campos_) {
    if (auto* c = qobject_cast<AppTextField*>(w.data()))
      r << nome + QLatin1Char('=') + c->text();
    else if (auto* d = qobject_cast<AppDropdown*>(w.data()))
      r << nome + QLatin1Char('=') + d->combo()->currentData().toString();
  }
  // a unit separator between the parts: no text typed on the page moves one part into the next
  return r.join(QChar(0x1F));
}

// While loading there is no reference snapshot to compare with, so the page does not ask. A hidden
// or closed page does not either.
bool NfseEmissaoDialog::wouldLoseWork() const {
  return isVisible() && !carregando_ && !fechado_ && retratoDaEdicao() != retratoGuardado_;
}

// Once the operator agrees to discard, the present state becomes the reference. A second check on
// the way out then finds no difference and does not ask again. Choosing to stay leaves the
// reference as it was.
void NfseEmissaoDialog::askBeforeLeaving(std::function<void()> leave, std::function<void()> stay) {
  QPointer<NfseEmissaoDialog> self(this);
  AppFormPage::askToDiscard(
      this,
      [self, leave] {
        if (self) self->retratoGuardado_ = self->retratoDaEdicao();
        if (leave) leave();
      },
      std::move(stay));
}

// The way out shared by the Voltar and Cancelar buttons. It closes directly when nothing was
// edited and otherwise leaves the decision to the question.
void NfseEmissaoDialog::voltarDaPagina() {
  QPointer<NfseEmissaoDialog> self(this);
  const auto sair = [self] {
    if (self) self->fechar();
  };
  if (wouldLoseWork())
    askBeforeLeaving(sair, {});
  else
    sair();
}

// ---- reading and building ------------------------------------------------------------

double NfseEmissaoDialog::lerValor(const QString& texto) {
  // Reads an amount in Brazilian notation. The dots go first, as thousands marks, and then the
  // comma becomes the decimal point: "1.234,56" gives 1234.56. In the other order both marks would
  // be lost. A dot is not accepted as a decimal mark, so "12.50" reads as 1250.
  QString t = texto.trimmed();
  t.remove(QLatin1Char('.'));
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double v = t.toDouble(&ok);
  // The conversion also accepts words such as inf and nan, hence the finite test. Unreadable text
  // gives 0, which campoFaltando refuses as a service value.
  return ok && std::isfinite(v) ? v : 0.0;
}

// Unlike in lerValor, a dot here is a decimal mark, so "2,5" and "2.5" both give 2.5. Empty or
// unreadable text gives 5.0, the same rate the field starts with.
double NfseEmissaoDialog::lerAliquota(const QString& texto) {
  QString t = texto.trimmed();
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double v = t.toDouble(&ok);
  return ok && std::isfinite(v) ? v : 5.0;
}

// Writes two decimals and no thousands mark: 1234.5 becomes "1234,50", a form that lerValor reads
// back to the same amount.
QString NfseEmissaoDialog::formatarDecimal(double valor) {
  return QString::number(valor, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

// Brings a service code to six digits. "01.07" becomes 0107 and then 010701; six digits stay as
// they are and longer codes are cut. Other lengths are filled with zeros on the right, so 107
// gives 107000 and an empty code 000000.
QString NfseEmissaoDialog::formatarCodTribNac(const QString& codigo) {
  QString d = DocumentNormalizer::normalizeDigits(codigo);
  if (d.size() == 6) return d;
  if (d.size() == 4) return d + QStringLiteral("01");
  if (d.size() > 6) return d.left(6);
  return d.leftJustified(6, QLatin1Char('0'));
}

// Finds the first letter E followed by three to five digits anywhere in the line and returns it in
// upper case: "e1234: texto" gives E1234. The result is empty when the line has no such code.
QString NfseEmissaoDialog::codigoDaLinha(const QString& linha) {
  static const QRegularExpression re(QStringLiteral("[Ee](\\d{3,5})"));
  const auto m = re.match(linha);
  return m.hasMatch() ? QStringLiteral("E") + m.captured(1) : QString();
}

// The list is built on the first call and shared afterwards, so the reference returned stays valid
// for the life of the program.
const QList<Lc116Item>& NfseEmissaoDialog::catalogoLc116() {
  static const QList<Lc116Item> itens = [] {
    const QList<QPair<QString, QString>> base{
        {QStringLiteral("01.01"), QStringLiteral("Análise e desenvolvimento de sistemas.")},
        {QStringLiteral("01.02"), QStringLiteral("Programação de computadores e aplicativos.")},
        {QStringLiteral("01.03"),
         QStringLiteral("Processamento, armazenamento ou hospedagem de dados, textos, imagens, vídeos e aplicativos.")},
        {QStringLiteral("01.04"),
         QStringLiteral("Elaboração de programas de computadores, inclusive de jogos eletrônicos.")},
        {QStringLiteral("01.05"),
         QStringLiteral("Licenciamento ou cessão de direito de uso de programas de computação.")},
        {QStringLiteral("01.06"), QStringLiteral("Assessoria e consultoria em informática.")},
        {QStringLiteral("01.07"), QStringLiteral("Suporte técnico em informática, inclusive instalação, configuração e "
                                                 "manutenção de programas e bancos de dados.")},
        {QStringLiteral("01.08"),
         QStringLiteral("Planejamento, confecção, manutenção e atualização de páginas eletrônicas.")},
        {QStringLiteral("04.01"), QStringLiteral("Medicina e biomedicina.")},
        {QStringLiteral("04.02"),
         QStringLiteral("Análises clínicas, patologia, eletricidade médica, radioterapia, quimioterapia, "
                        "ultrassonografia, ressonância magnética e congêneres.")},
        {QStringLiteral("04.03"), QStringLiteral("Hospitais, clínicas, laboratórios, sanatórios, manicômios, casas de "
                                                 "saúde, prontos-socorros, ambulatórios e congêneres.")},
        {QStringLiteral("04.12"), QStringLiteral("Odontologia.")},
        {QStringLiteral("04.16"), QStringLiteral("Psicologia.")},
        {QStringLiteral("07.01"),
         QStringLiteral(
             "Engenharia, agronomia, agrimensura, arquitetura, geologia, urbanismo, paisagismo e congêneres.")},
        {QStringLiteral("07.02"), QStringLiteral("Execução, por administração, empreitada ou subempreitada, de obras "
                                                 "de construção civil, hidráulica ou elétrica.")},
        {QStringLiteral("07.03"),
         QStringLiteral("Elaboração de planos diretores, estudos de viabilidade, estudos organizacionais e outros, "
                        "relacionados com obras e serviços de engenharia.")},
        {QStringLiteral("07.05"),
         QStringLiteral("Reparação, conservação e reforma de edifícios, estradas, pontes, portos e congêneres.")},
        {QStringLiteral("07.10"), QStringLiteral("Limpeza, manutenção e conservação de vias e logradouros públicos, "
                                                 "imóveis, chaminés, piscinas, parques, jardins e congêneres.")},
        {QStringLiteral("11.01"),
         QStringLiteral("Guarda e estacionamento de veículos automotores, de embarcações e de aeronaves.")},
        {QStringLiteral("11.02"), QStringLiteral("Vigilância, segurança ou monitoramento de bens e pessoas.")},
        {QStringLiteral("14.01"),
         QStringLiteral("Lubrificação, limpeza, lustração, revisão, carga e recarga, conserto, restauração, blindagem, "
                        "manutenção e conservação de máquinas, veículos, aparelhos, equipamentos, motores, elevadores "
                        "ou de qualquer objeto.")},
        {QStringLiteral("14.02"),
         QStringLiteral(
             "Assistência técnica em máquinas, computadores, equipamentos e aparelhos elétricos ou eletrônicos.")},
        {QStringLiteral("14.06"), QStringLiteral("Instalação e montagem de aparelhos, máquinas e equipamentos, "
                                                 "inclusive montagem industrial, prestados ao usuário final.")},
        {QStringLiteral("16.01"), QStringLiteral("Serviços de transporte coletivo municipal rodoviário, metroviário, "
                                                 "ferroviário e aquaviário de passageiros.")},
        {QStringLiteral("16.02"), QStringLiteral("Outros serviços de transporte de natureza municipal.")},
        {QStringLiteral("17.01"),
         QStringLiteral("Assessoria ou consultoria de qualquer natureza, não contida em outros itens desta lista.")},
        {QStringLiteral("17.02"),
         QStringLiteral("Datilografia, digitação, estenografia, expediente, secretaria em geral, resposta audível, "
                        "redação, edição, interpretação, tradução e revisão de textos.")},
        {QStringLiteral("17.06"),
         QStringLiteral("Propaganda e publicidade, inclusive promoção de vendas, planejamento de campanhas ou sistemas "
                        "de publicidade, elaboração de desenhos, textos e demais materiais publicitários.")},
        {QStringLiteral("17.14"), QStringLiteral("Advocacia.")},
        {QStringLiteral("17.19"), QStringLiteral("Contabilidade, inclusive serviços técnicos e auxiliares.")}};
    QList<Lc116Item> l;
    // The subitem is derived, not stored: 01.07 gets 01.07.01, in line with the 01 that
    // formatarCodTribNac adds to a four-digit code.
    for (const auto& [c, d] : base) l.append({c, c + QStringLiteral(".01"), d});
    return l;
  }();
  return itens;
}

// An empty search returns the whole catalogue, and the catalogue's order is kept. Code and subitem
// match on any part, so "14.0" also finds 17.14 through its subitem 17.14.01. Descriptions match
// by words.
QList<Lc116Item> NfseEmissaoDialog::filtrarLc116(const QString& busca) {
  const QString q = busca.toLower().trimmed();
  QList<Lc116Item> r;
  for (const Lc116Item& i : catalogoLc116())
    if (q.isEmpty() || i.codigo.toLower().contains(q) || i.subitem.toLower().contains(q) ||
        ProdutoBuscaInteligenteService::encontraTodasAsPalavras(q, {i.descricao}))
      r.append(i);
  return r;
}

// Builds a complete new taker from a client record. What the client lacks becomes empty instead of
// keeping the previous taker's value; the state is the exception.
NfseTomadorValores NfseEmissaoDialog::tomadorDoCliente(const ClienteModel& c, const QString& ufAnterior) {
  NfseTomadorValores t;
  t.busca = c.nome;
  t.nome = c.nome;
  // letters of an alphanumeric CNPJ are kept: its canonical form decides the person type
  const QString doc = DocumentNormalizer::normalizeCpfCnpj(c.cpfCnpj.value_or(QString()));
  // Fourteen characters after normalising mean a company. Anything else, a missing document
  // included, is treated as an individual.
  t.tipoPessoa = doc.size() == 14 ? QStringLiteral("Jurídica") : QStringLiteral("Física");
  t.cpfCnpj = DocumentFormatter::formatCpfCnpj(doc);
  t.inscricaoMunicipal = c.inscricaoMunicipal.value_or(QString());
  const QString celular = c.celular.value_or(QString());
  // The mobile number is preferred, and one made of spaces counts as missing.
  t.telefone = celular.trimmed().isEmpty() ? c.telefone.value_or(QString()) : celular;
  t.email = c.email.value_or(QString());
  t.cep = MaskUtils::formatarCep(c.cep.value_or(QString()));
  t.cidade = c.cidadeNome.value_or(QString());
  t.logradouro = c.logradouro.value_or(QString());
  t.numero = c.numero.value_or(QString());
  t.bairro = c.bairro.value_or(QString());
  t.complemento = c.complemento.value_or(QString());
  t.ibge = c.codigoMunicipioIbge.value_or(QString());
  const QString uf = c.estadoSigla.value_or(QString()).trimmed();
  // A client without a state takes the one already on the form, which selecionarCliente passes in.
  t.uf = uf.isEmpty() ? ufAnterior : uf.toUpper();
  return t;
}

// Returns the first problem found, or nothing when the form can be sent. An unreadable amount is
// read as 0 and so is caught by the same test as a missing one.
std::optional<QString> NfseEmissaoDialog::campoFaltando(const NfseEmissaoFormulario& f) {
  if (f.tomador.nome.trimmed().isEmpty()) return QStringLiteral("Informe o Nome / Razão Social do tomador.");
  if (!(lerValor(f.valorServico) > 0)) return QStringLiteral("O Valor do Serviço deve ser maior que zero.");
  if (f.codigoLc116.trimmed().isEmpty()) return QStringLiteral("Informe o código LC 116 do serviço prestado.");
  if (f.descricao.trimmed().isEmpty()) return QStringLiteral("Informe a Descrição do Serviço prestado.");
  return std::nullopt;
}

// Turns the form values into a DPS without touching a widget; the day is a parameter as well. It
// throws when the company's municipality code is unusable, and emitirNfse reports that as a failed
// emission.
NfseDpsModel NfseEmissaoDialog::montarDps(const NfseEmissaoFormulario& f, const EmpresaModel& empresa,
                                          const std::optional<EmpresaFiscalConfigModel>& config, const QDate& hoje) {
  // The code must have exactly seven digits. It is checked before anything is calculated because
  // it goes on the DPS for the provider and also stands in for a taker without a code of its own.
  const QString municipio = DocumentNormalizer::normalizeDigits(empresa.codigoMunicipioIbge.value_or(QString()));
  if (municipio.size() != 7)
    throw std::runtime_error(
        "O código IBGE do município da empresa emitente não está configurado. Atualize o cadastro da empresa antes de "
        "emitir a NFS-e.");
  const QString documento = DocumentNormalizer::normalizeCpfCnpj(f.tomador.cpfCnpj);
  // Either sign is enough to treat the taker as a company: the type chosen or a 14-character
  // document. The answer feeds the federal withholdings as well as the person type on the DPS.
  const bool pj = f.tomador.tipoPessoa == QStringLiteral("Jurídica") || documento.size() == 14;
  const bool simples = empresa.isSimplesNacional();

  // the withholdings one by one, so that each reaches the DPS as it lowers the net value
  const NFSeTaxService::Opcoes opcoes =
      NFSeTaxService::opcoesRetencoesFederais(simples, pj, emCentavos(lerValor(f.desconto)));
  // Amounts enter in centavos and the rate in percent: "1.500,00" becomes 150000 and "2,5" becomes
  // 2.5. The discount is not subtracted here; it goes in through the options.
  const NFSeTaxCalculationResult t = NFSeTaxService::instance().calcular(false, emCentavos(lerValor(f.valorServico)),
                                                                         lerAliquota(f.aliquotaIss), opcoes);

  NfseDpsModel d;
  d.empresaId = empresa.id;
  // The number stays 0 and, at the end, the tag stays empty. When an emission returns its own DPS,
  // concluirEmissao puts that one in place of this.
  d.numero = 0;
  // Without a fiscal configuration, or with a blank series in it, the series is 1.
  d.serie = config && !config->serieDps.trimmed().isEmpty() ? config->serieDps : QStringLiteral("1");
  d.competencia = hoje.toString(QStringLiteral("yyyy-MM-dd"));
  // Only the exact word Produção gives 1. Any other text, even an empty choice, gives 2.
  d.ambiente = f.ambiente == QStringLiteral("Produção") ? QStringLiteral("1") : QStringLiteral("2");
  d.prestadorCnpjCpf = DocumentNormalizer::normalizeCpfCnpj(empresa.cnpj);
  d.prestadorRazao = empresa.razaoSocial;
  // The registration held by the page comes before the one on the company record; a blank one
  // falls back to the company's.
  d.prestadorIm =
      f.prestadorIm.trimmed().isEmpty() ? empresa.inscricaoMunicipal : std::optional<QString>(f.prestadorIm.trimmed());
  d.prestadorMunicipioIbge = municipio;
  // The MEI test comes first, so such a regime gets 2 even if isSimplesNacional() is true for it
  // as well. The others get 3 for Simples Nacional and 1 outside it.
  d.prestadorOpSimpNac = empresa.regimeTributario.toLower().contains(QStringLiteral("mei")) ? 2 : simples ? 3 : 1;
  // The field is left absent outside Simples Nacional instead of being given a number.
  d.prestadorRegApTribSN = simples ? std::optional<int>(1) : std::nullopt;
  d.prestadorRegEspTrib = emCodigoRegime(f.regimeEspecial);
  d.tomadorTipoPessoa = pj ? QStringLiteral("PJ") : QStringLiteral("PF");
  d.tomadorCnpjCpf = emSeNaoVazio(documento);
  d.tomadorRazao = f.tomador.nome.trimmed();
  d.tomadorIm = emSeNaoVazio(f.tomador.inscricaoMunicipal.trimmed());
  d.tomadorCep = DocumentNormalizer::normalizeDigits(f.tomador.cep);
  d.tomadorLogradouro = f.tomador.logradouro.trimmed();
  d.tomadorNumero = f.tomador.numero.trimmed();
  d.tomadorComplemento = f.tomador.complemento.trimmed();
  d.tomadorBairro = f.tomador.bairro.trimmed();
  // A taker without a municipality code gets the company's. The same value is used further down as
  // the place where the service was provided, so the two agree.
  const QString ibgeTomador =
      f.tomador.ibge.trimmed().isEmpty() ? municipio : DocumentNormalizer::normalizeDigits(f.tomador.ibge);
  d.tomadorMunicipioIbge = ibgeTomador;
  d.tomadorUf = emSeNaoVazio(f.tomador.uf.trimmed().toUpper());
  d.tomadorPaisCodigo = QStringLiteral("1058");
  d.tomadorEmail = f.tomador.email.trimmed();
  d.tomadorTelefone = DocumentNormalizer::normalizeDigits(f.tomador.telefone);
  d.municipioPrestacaoIbge = ibgeTomador;
  d.paisPrestacaoCodigo = QStringLiteral("1058");
  // The page holds the short form of the code; 14.01 becomes 140101 here.
  d.codigoTributacaoNacional = formatarCodTribNac(f.codigoLc116.trimmed());
  d.discriminacaoServico = f.descricao.trimmed();
  // The amounts are copied from the calculation above, not from the page's base and ISS fields,
  // which are a preview. Withholdings and net value thus come from one and the same result.
  d.valorServicoCentavos = t.valorServicoCentavos;
  d.valorDescontoIncondicionadoCentavos = t.valorDescontoIncondicionadoCentavos;
  d.baseCalculoIssCentavos = t.baseCalculoIssCentavos;
  d.aliquotaIss = t.aliquotaIss;
  d.valorIssCentavos = t.valorIssCentavos;
  d.issRetido = false;
  d.responsavelRetencao = 1;
  d.valorRetPisCentavos = t.valorRetPisCentavos;
  d.valorRetCofinsCentavos = t.valorRetCofinsCentavos;
  d.valorRetInssCentavos = t.valorRetInssCentavos;
  d.valorRetIrCentavos = t.valorRetIrCentavos;
  d.valorRetCsllCentavos = t.valorRetCsllCentavos;
  d.indOp = QStringLiteral("1");
  d.baseCalculoIbsCbsCentavos = t.baseCalculoIbsCbsCentavos;
  d.valorIbsCentavos = t.valorIbsCentavos;
  d.valorCbsCentavos = t.valorCbsCentavos;
  d.valorTotalTributosCentavos = t.valorTotalTributosCentavos;
  d.valorLiquidoCentavos = t.valorLiquidoCentavos;
  d.dpsIdTag.clear();
  return d;
}

// ---- the page ------------------------------------------------------------------------

QWidget* NfseEmissaoDialog::campo(const QString& nome) const {
  // Looks a widget up by the name it was registered under. The answer is null for an unknown name
  // or a widget already destroyed, so callers test it after the cast.
  for (const auto& [n, w] : campos_)
    if (n == nome) return w.data();
  return nullptr;
}

// Takes a copy of the values at this moment. emitirNfse works from that copy, so what is typed
// during the transmission does not reach the DPS being sent.
NfseEmissaoFormulario NfseEmissaoDialog::formulario() const {
  NfseEmissaoFormulario f;
  f.tomador = tomador_;
  f.prestadorIm = prestadorIm_;
  // The cast also fails for a widget of another type, in which case the value is an empty string
  // and not a crash. The lambda after it does the same for dropdowns.
  const auto texto = [this](const char* nome) {
    auto* c = qobject_cast<AppTextField*>(campo(QString::fromLatin1(nome)));
    return c ? c->text() : QString();
  };
  const auto escolha = [this](const char* nome) {
    auto* d = qobject_cast<AppDropdown*>(campo(QString::fromLatin1(nome)));
    return d ? d->combo()->currentData().toString() : QString();
  };
  f.codigoLc116 = texto("codigoLc116");
  f.descricao = texto("descricao");
  f.valorServico = texto("valorServico");
  f.desconto = texto("desconto");
  f.aliquotaIss = texto("aliquotaIss");
  f.regimeEspecial = escolha("regimeEspecial");
  f.ambiente = escolha("ambiente");
  return f;
}

void NfseEmissaoDialog::construir() {
  // The handlers below capture this guarded pointer and test it, because a press or an answer may
  // arrive when the page is gone.
  QPointer<NfseEmissaoDialog> self(this);
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("NfseEmissaoDialog{background:#F8FAFC;}"));
  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  pilha_ = new QStackedWidget;
  raiz->addWidget(pilha_);
  auto* espera = new QLabel(QStringLiteral("Carregando emissor de NFS-e..."));
  espera->setAlignment(Qt::AlignCenter);
  // The waiting label is index 0 of the stack and the form, added next, is index 1.
  // carregarDadosIniciais switches between them by these numbers.
  pilha_->addWidget(espera);

  auto* pagina = new QWidget;
  auto* pv = new QVBoxLayout(pagina);
  pv->setContentsMargins(0, 0, 0, 0);
  pv->setSpacing(0);
  pilha_->addWidget(pagina);

  // header
  auto* cab = new QWidget;
  cab->setObjectName(QStringLiteral("cabecalhoEmissao"));
  cab->setAttribute(Qt::WA_StyledBackground);
  cab->setStyleSheet(QStringLiteral("#cabecalhoEmissao{background:white;border-bottom:1px solid #E2E8F0;}"));
  auto* ch = new QHBoxLayout(cab);
  ch->setContentsMargins(24, 12, 24, 12);
  auto* titulos = new QVBoxLayout;
  auto* titulo = new QLabel(QStringLiteral("Nova NFS-e"));
  titulo->setStyleSheet(QStringLiteral("font-size:20px;font-weight:700;color:#0F172A;"));
  titulos->addWidget(titulo);
  auto* trilha = rico(new QLabel(
      QStringLiteral("Fiscal &gt; NFS-e &gt; <span style='color:%1'>Nova NFS-e</span>").arg(emCorPrimaria().name())));
  trilha->setStyleSheet(QStringLiteral("color:#64748B;"));
  titulos->addWidget(trilha);
  ch->addLayout(titulos);
  ch->addStretch();
  auto* voltar = AppButton::secondary(QStringLiteral("Voltar"), [self] {
    if (self) self->voltarDaPagina();
  });
  voltar->setObjectName(QStringLiteral("voltar"));
  voltar->setIconName(QStringLiteral("arrow_back"));
  ch->addWidget(voltar);
  pv->addWidget(cab);

  auto* rolagem = new QScrollArea;
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  auto* corpo = new QWidget;
  auto* cv = new QVBoxLayout(corpo);
  cv->setContentsMargins(24, 16, 24, 16);
  cv->setSpacing(14);
  rolagem->setWidget(corpo);
  pv->addWidget(rolagem, 1);

  // The name becomes both the object name and the key in campos_. It has to be unique, since
  // campo() returns the first match, and the same words are used in formulario(), the reset and
  // the tax preview.
  const auto registrar = [this](const char* nome, QWidget* w) {
    w->setObjectName(QString::fromLatin1(nome));
    campos_.append({QString::fromLatin1(nome), w});
  };
  const auto texto = [&registrar](const char* nome, const QString& rotulo, const QString& dica, bool obrigatorio,
                                  std::function<void(const QString&)> aoMudar = {}) {
    AppTextField::Options o;
    o.label = rotulo;
    o.hint = dica;
    o.isRequired = obrigatorio;
    o.onChanged = std::move(aoMudar);
    auto* c = new AppTextField(o);
    registrar(nome, c);
    return c;
  };
  // Text and value of an option are the same string, and that string is what formulario() reads. A
  // start value that is not among the options, such as the empty ones passed below, selects the
  // first.
  const auto lista = [&registrar](const char* nome, const QString& rotulo, const QStringList& opcoes,
                                  const QString& valor, bool obrigatorio) {
    AppDropdown::Options o;
    o.label = rotulo;
    o.isRequired = obrigatorio;
    for (const QString& op : opcoes) o.items.append({op, op, {}});
    o.value = opcoes.contains(valor) ? valor : opcoes.value(0);
    auto* d = new AppDropdown(o);
    registrar(nome, d);
    return d;
  };

  // taker
  {
    auto* v = new QVBoxLayout;
    auto* linha = new QHBoxLayout;
    AppTextField::Options o;
    o.hint = QStringLiteral("Digite o nome, CPF ou CNPJ do tomador...");
    // The field is read-only: it shows the taker's search text and is written by atualizarTomador.
    // Keys pressed on it are caught by the filter below.
    o.readOnly = true;
    o.prefixIcon = QStringLiteral("person");
    o.suffixIcon = QStringLiteral("search");
    o.tooltip = QStringLiteral("Buscar cliente/tomador");
    // the taker is the first step: the page opens here, Enter opens the picker
    o.autofocus = true;
    o.onTap = [self] {
      if (self) self->abrirBuscaCliente();
    };
    buscaTomador_ = new AppTextField(o);
    buscaTomador_->setObjectName(QStringLiteral("buscaTomador"));
    // the field asks for a name: what is typed on it opens the picker with it as the search
    struct DigitadoAbreBusca : QObject {
      QPointer<NfseEmissaoDialog> pagina;
      explicit DigitadoAbreBusca(NfseEmissaoDialog* p) : QObject(p), pagina(p) {}
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress || !pagina) return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        // Shift and the keypad are let through because they produce capitals and digits. With
        // Ctrl, Alt or another modifier the key is left to the shortcuts.
        if (k->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) return false;
        const QString t = k->text();
        // Keys without a printable character, such as Enter, Tab and Backspace, go on to the
        // field, and so does a space, which would be no search term.
        if (t.isEmpty() || !t.at(0).isPrint() || t.trimmed().isEmpty()) return false;
        // The key becomes the picker's first search character, so nothing typed is lost. Returning
        // true keeps the read-only field from handling it too.
        pagina->abrirBuscaCliente(t);
        return true;
      }
    };
    // The filter is a child of the page, so it lives exactly as long and needs no deletion here.
    buscaTomador_->input()->installEventFilter(new DigitadoAbreBusca(self));
    linha->addWidget(buscaTomador_, 1);
    auto* selecionar = AppButton::primary(QStringLiteral("Selecionar tomador"), [self] {
      if (self) self->abrirBuscaCliente();
    });
    selecionar->setObjectName(QStringLiteral("selecionarTomador"));
    linha->addWidget(selecionar);
    auto* limpar = AppButton::secondary(QStringLiteral("Limpar"), [self] {
      if (self) self->limparTomador();
    });
    limpar->setObjectName(QStringLiteral("limparTomador"));
    linha->addWidget(limpar);
    v->addLayout(linha);
    auto* resumo = new QFrame;
    resumo->setObjectName(QStringLiteral("resumoTomador"));
    resumo->setStyleSheet(
        QStringLiteral("#resumoTomador{background:#F8FAFC;border:1px dashed #CBD5E1;border-radius:8px;}"));
    // Left empty here; atualizarTomador fills it and rebuilds it after each change of the taker.
    tomadorResumo_ = new QVBoxLayout(resumo);
    v->addWidget(resumo);
    cv->addWidget(emCartao(QStringLiteral("tomador"), QStringLiteral("Tomador do Serviço"), v));
  }

  // service
  {
    auto* v = new QVBoxLayout;
    auto* l1 = new QHBoxLayout;
    AppTextField::Options o;
    o.label = QStringLiteral("Código do Serviço (LC 116)");
    o.hint = QStringLiteral("01.01");
    o.isRequired = true;
    o.readOnly = true;
    o.suffixIcon = QStringLiteral("search");
    o.tooltip = QStringLiteral("Buscar código LC 116");
    o.onTap = [self] {
      if (self) self->abrirBuscaLc116();
    };
    // Read-only, so a code gets here from the catalogue picker and not from free typing.
    auto* codigo = new AppTextField(o);
    registrar("codigoLc116", codigo);
    l1->addWidget(codigo, 1);
    auto* buscar = AppButton::ghost(QStringLiteral("search"), {}, [self] {
      if (self) self->abrirBuscaLc116();
    });
    buscar->setObjectName(QStringLiteral("buscarLc116"));
    buscar->setTooltipText(QStringLiteral("Buscar código LC 116"));
    l1->addWidget(buscar, 0, Qt::AlignBottom);
    l1->addWidget(
        texto("descricao", QStringLiteral("Descrição do Serviço"),
              QStringLiteral("Suporte técnico em informática, manutenção e desenvolvimento de software."), true),
        3);
    v->addLayout(l1);
    auto* l2 = new QHBoxLayout;
    // One option serves as a placeholder until the company is loaded. carregarDadosIniciais then
    // replaces the items, with the company's city first.
    l2->addWidget(lista("municipioPrestacao", QStringLiteral("Município da Prestação"),
                        {QStringLiteral("Outro Município")}, {}, true));
    l2->addWidget(lista(
        "localPrestacao", QStringLiteral("Local da Prestação"),
        {QStringLiteral("No município"), QStringLiteral("Fora do município"), QStringLiteral("Exterior")}, {}, true));
    l2->addWidget(lista("incidenciaIss", QStringLiteral("Incidência do ISS"),
                        {QStringLiteral("No município"), QStringLiteral("Fora do município"), QStringLiteral("Isenção"),
                         QStringLiteral("Imunidade")},
                        {}, true));
    l2->addWidget(lista("natureza", QStringLiteral("Natureza da Operação"),
                        {QStringLiteral("1 - Tributação no município"),
                         QStringLiteral("2 - Tributação fora do município"), QStringLiteral("3 - Isenção"),
                         QStringLiteral("4 - Imune"), QStringLiteral("5 - Exigibilidade suspensa judicial"),
                         QStringLiteral("6 - Exigibilidade suspensa proc. adm.")},
                        {}, true));
    v->addLayout(l2);
    cv->addWidget(emCartao(QStringLiteral("servico"), QStringLiteral("Serviço Prestado"), v));
  }

  // values
  {
    auto* h = new QHBoxLayout;
    // Shared by value, discount and rate, the three inputs of the preview. It ignores the new text
    // and reads the fields again.
    const auto recalcular = [self](const QString&) {
      if (self) self->recalcularImpostos();
    };
    const auto moeda = [&](const char* nome, const QString& rotulo, bool obrigatorio, const QString& inicial) {
      AppTextField::Options o;
      o.label = rotulo;
      o.hint = QStringLiteral("0,00");
      o.isRequired = obrigatorio;
      o.initialValue = inicial;
      o.formatters = {std::make_shared<CurrencyInputFormatter>()};
      o.onChanged = recalcular;
      auto* c = new AppTextField(o);
      registrar(nome, c);
      return c;
    };
    AppTextField* valor = moeda("valorServico", QStringLiteral("Valor do Serviço (R$)"), true, {});
    AppTextField* desconto = moeda("desconto", QStringLiteral("Descontos (R$)"), false, QStringLiteral("0,00"));
    h->addWidget(valor);
    h->addWidget(desconto);
    AppTextField::Options base;
    base.label = QStringLiteral("Base de Cálculo (R$)");
    base.readOnly = true;
    base.initialValue = QStringLiteral("0,00");
    auto* b = new AppTextField(base);
    registrar("baseCalculo", b);
    h->addWidget(b);
    AppTextField* aliq =
        texto("aliquotaIss", QStringLiteral("Alíquota ISS (%)"), QStringLiteral("5,00"), true, recalcular);
    // The start value is set here because the helper has no parameter for it. Should this trigger
    // a recalculation, it returns at once, since the ISS field is not registered until a few lines
    // below.
    aliq->setText(QStringLiteral("5,00"));
    h->addWidget(aliq);
    // Copies the options of the base field, read-only and starting at 0,00, and changes the label.
    AppTextField::Options iss = base;
    iss.label = QStringLiteral("Valor do ISS (R$)");
    auto* vi = new AppTextField(iss);
    registrar("valorIss", vi);
    h->addWidget(vi);
    cv->addWidget(emCartao(QStringLiteral("valores"), QStringLiteral("Valores e Tributos"), h));
  }

  // fiscal information
  {
    auto* v = new QVBoxLayout;
    auto* h = new QHBoxLayout;
    h->addWidget(lista("regimeEspecial", QStringLiteral("Regime Especial de Tributação"), emKRegimes, {}, false), 2);
    h->addWidget(lista("incentivo", QStringLiteral("Incentivo Fiscal"), {QStringLiteral("Não"), QStringLiteral("Sim")},
                       {}, false),
                 1);
    v->addLayout(h);
    AppTextField::Options o;
    o.label = QStringLiteral("Observações (opcional)");
    o.hint = QStringLiteral("Informações adicionais que serão exibidas na nota...");
    o.maxLength = 500;
    o.note = QStringLiteral("0/500");
    AppTextField* obs = nullptr;
    // The field is looked up by name because the pointer obs is still null when this handler is
    // created. The limit of 500 also appears in the maximum length and the first note, so the
    // three have to change together.
    o.onChanged = [self](const QString& t) {
      if (!self) return;
      if (auto* c = qobject_cast<AppTextField*>(self->campo(QStringLiteral("observacoes"))))
        c->setNote(QString::number(t.size()) + QStringLiteral("/500"));
    };
    obs = new AppTextField(o);
    registrar("observacoes", obs);
    v->addWidget(obs);
    cv->addWidget(emCartao(QStringLiteral("fiscal"), QStringLiteral("Informações Fiscais"), v));
  }

  // emission and sending
  {
    auto* h = new QHBoxLayout;
    // Starts on Produção; the load step sets it again from the fiscal configuration.
    h->addWidget(lista("ambiente", QStringLiteral("Ambiente"),
                       {QStringLiteral("Produção"), QStringLiteral("Homologação")}, QStringLiteral("Produção"), true));
    h->addWidget(lista("formaEmissao", QStringLiteral("Forma de Emissão"),
                       {QStringLiteral("Normal (online)"), QStringLiteral("Contingência")}, {}, true));
    auto* email = new QCheckBox(QStringLiteral("Enviar por e-mail após a autorização"));
    email->setObjectName(QStringLiteral("enviarEmail"));
    // Kept in a member because the checkbox is not registered in campos_. The snapshot and the
    // emission read it from there.
    connect(email, &QCheckBox::toggled, this, [this](bool on) { enviarEmail_ = on; });
    auto* ev = new QVBoxLayout;
    ev->addWidget(email);
    auto* nota = new QLabel(QStringLiteral("O e-mail será enviado para o tomador do serviço."));
    nota->setStyleSheet(QStringLiteral("color:#64748B;font-size:12px;"));
    ev->addWidget(nota);
    h->addLayout(ev);
    cv->addWidget(emCartao(QStringLiteral("emissao"), QStringLiteral("Emissão e Envio"), h));
  }

  // lower tabs
  {
    abas_ = new QTabWidget;
    abas_->setObjectName(QStringLiteral("abasEmissao"));
    abas_->setMinimumHeight(260);
    // Empties the list of events and redraws it. The NFS-e, its XML and the other tabs stay as
    // they are.
    auto* limparHist = AppButton::ghost(QStringLiteral("delete_sweep"), QStringLiteral("Limpar histórico"), [self] {
      if (!self) return;
      self->log_.clear();
      self->atualizarLog();
    });
    limparHist->setObjectName(QStringLiteral("limparHistorico"));
    abas_->setCornerWidget(limparHist);

    auto* logPagina = new QWidget;
    logLayout_ = new QVBoxLayout(logPagina);
    // Must remain the first tab: emitirNfse brings index 0 to the front so that the operator sees
    // the progress.
    abas_->addTab(logPagina, QStringLiteral("Histórico && Logs"));

    auto* xmlPagina = new QWidget;
    auto* xv = new QVBoxLayout(xmlPagina);
    auto* xb = new QHBoxLayout;
    // Copies xml_ and not the label's text, since the label shows an explanation while there is no
    // XML.
    auto* copiar = AppButton::secondary(QStringLiteral("Copiar XML"), [self] {
      if (!self || self->xml_.isEmpty()) return;
      QApplication::clipboard()->setText(self->xml_);
      AppToast::info(self, QStringLiteral("XML copiado para a área de transferência!"));
    });
    copiar->setObjectName(QStringLiteral("copiarXml"));
    auto* baixar = AppButton::secondary(QStringLiteral("Baixar XML"), [self] {
      if (!self || self->xml_.isEmpty()) return;
      // The number comes from the page's DPS. Before one with a number has come back, the
      // suggested name is DPS_0.xml.
      const QString nome = QStringLiteral("DPS_%1.xml").arg(self->dps_ ? self->dps_->numero : 0);
      const auto caminho = SeletorArquivos::salvarArquivo(QStringLiteral("Salvar XML"), nome,
                                                          QStringLiteral("XML (*.xml)"), QStringLiteral("xml"));
      if (!caminho) return;
      QFile f(*caminho);
      const QByteArray bytes = self->xml_.toUtf8();
      if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush()) {
        Log::warn(QStringLiteral("[NfseEmissaoDialog] XML não gravado em ") + *caminho + QStringLiteral(": ") +
                  f.errorString());
        return;
      }
      f.close();
      if (self) AppToast::success(self, QStringLiteral("XML salvo em ") + QDir::toNativeSeparators(*caminho));
    });
    baixar->setObjectName(QStringLiteral("baixarXml"));
    // Printing needs the NFS-e, the company and the DPS. atualizarResultado enables the button
    // under the same three conditions.
    imprimir_ = AppButton::secondary(QStringLiteral("Imprimir DANFSe"), [self] {
      if (!self || !self->nfse_ || !self->empresa_ || !self->dps_) return;
      ModalImpressaoExportacao::abrirParaNfse(self, *self->dps_, *self->empresa_, *self->nfse_);
    });
    imprimir_->setObjectName(QStringLiteral("imprimirDanfse"));
    botoesXml_ = {copiar, baixar};
    xb->addWidget(copiar);
    xb->addWidget(baixar);
    xb->addWidget(imprimir_);
    xb->addStretch();
    xv->addLayout(xb);
    xmlView_ = new QLabel;
    xmlView_->setObjectName(QStringLiteral("xmlTexto"));
    xmlView_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    xmlView_->setWordWrap(true);
    xmlView_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    xmlView_->setStyleSheet(QStringLiteral("font-family:monospace;font-size:11px;color:#334155;"));
    auto* xs = new QScrollArea;
    xs->setWidgetResizable(true);
    xs->setWidget(xmlView_);
    xv->addWidget(xs, 1);
    abas_->addTab(xmlPagina, QStringLiteral("XML / DANFSe"));

    auto* emailPagina = new QWidget;
    auto* ev = new QVBoxLayout(emailPagina);
    auto* eh = new QHBoxLayout;
    AppTextField::Options eo;
    eo.label = QStringLiteral("Destinatário do E-mail");
    eo.hint = QStringLiteral("financeiro@cliente.com.br");
    // Typing here changes the taker itself, so the address also counts as an edit of the form and
    // goes into the next DPS. The refresh enables the resend button as soon as there is an
    // address.
    eo.onChanged = [self](const QString& t) {
      if (!self) return;
      self->tomador_.email = t;
      self->atualizarResultado();
    };
    emailDestino_ = new AppTextField(eo);
    emailDestino_->setObjectName(QStringLiteral("emailDestino"));
    eh->addWidget(emailDestino_, 1);
    reenviar_ = AppButton::primary(QStringLiteral("Reenviar E-mail"), [self] {
      if (!self || !self->nfse_) return;
      // The address is copied at the press, so the history line names the one that was used even
      // if the field changes while the mail is on its way.
      const QString para = self->tomador_.email.trimmed();
      if (para.isEmpty()) return;
      emEnviarNfsePorEmail(self, *self->nfse_, para, true, [self, para] {
        if (self)
          self->adicionarLog(emCorPrimaria(), QStringLiteral("E-mail reenviado para: ") + para, QStringLiteral("INFO"));
      });
    });
    reenviar_->setObjectName(QStringLiteral("reenviarEmail"));
    eh->addWidget(reenviar_, 0, Qt::AlignBottom);
    ev->addLayout(eh);
    statusEmail_ = new QLabel;
    statusEmail_->setObjectName(QStringLiteral("statusEmail"));
    ev->addWidget(statusEmail_);
    ev->addStretch();
    abas_->addTab(emailPagina, QStringLiteral("Envio por E-mail"));

    auto* evPagina = new QWidget;
    auto* evv = new QVBoxLayout(evPagina);
    eventos_ = new QLabel;
    eventos_->setObjectName(QStringLiteral("eventos"));
    eventos_->setWordWrap(true);
    evv->addWidget(eventos_);
    evv->addStretch();
    abas_->addTab(evPagina, QStringLiteral("Eventos"));
    // Connected after the tabs are added: the first addTab already emits this signal, which would
    // otherwise reach a page that is half built.
    connect(abas_, &QTabWidget::currentChanged, this, [this](int) { atualizarResultado(); });
    cv->addWidget(abas_);
  }
  cv->addStretch();

  // footer
  auto* rodape = new QWidget;
  rodape->setObjectName(QStringLiteral("rodapeEmissao"));
  rodape->setAttribute(Qt::WA_StyledBackground);
  rodape->setStyleSheet(QStringLiteral("#rodapeEmissao{background:white;border-top:1px solid #E2E8F0;}"));
  auto* rh = new QHBoxLayout(rodape);
  rh->setContentsMargins(24, 10, 24, 10);
  // It sits in the footer, outside the scrolled area, so number and key stay in sight and can be
  // selected at any scroll position. It is hidden until there is an NFS-e.
  resultadoFixo_ = new QLabel;
  resultadoFixo_->setObjectName(QStringLiteral("resultadoNfse"));
  resultadoFixo_->setTextFormat(Qt::PlainText);
  resultadoFixo_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  resultadoFixo_->setStyleSheet(QStringLiteral("color:#15803D;font-weight:600;"));
  resultadoFixo_->hide();
  rh->addWidget(resultadoFixo_);
  limpar_ = AppButton::secondary(QStringLiteral("Limpar campos"), [self] {
    if (self) self->limparFormulario();
  });
  limpar_->setObjectName(QStringLiteral("limparCampos"));
  rh->addWidget(limpar_);
  rh->addStretch();
  cancelar_ = AppButton::secondary(QStringLiteral("Cancelar"), [self] {
    if (self) self->voltarDaPagina();
  });
  cancelar_->setObjectName(QStringLiteral("cancelar"));
  rh->addWidget(cancelar_);
  emitir_ = AppButton::primary(QStringLiteral("Emitir NFS-e"), [self] {
    if (!self) return;
    // once this page's NFS-e is authorised the button opens a new one; it never sends the same again
    if (self->nfse_)
      self->limparFormulario();
    else
      self->emitirNfse();
  });
  emitir_->setObjectName(QStringLiteral("emitirNfse"));
  emitir_->setIconName(QStringLiteral("send"));
  emitir_->setLoadingLabel(QStringLiteral("Transmitindo..."));
  rh->addWidget(emitir_);
  pv->addWidget(rodape);

  // The first drawing of each part from the still empty state. It comes last because these methods
  // write to widgets created throughout the code above.
  atualizarTomador();
  atualizarLog();
  atualizarResultado();
  atualizarRodape();
}

// Fills the page from the database and then shows the form. An error is logged and the form opens
// all the same; without a company, emitirNfse later refuses to send.
void NfseEmissaoDialog::carregarDadosIniciais() {
  carregando_ = true;
  pilha_->setCurrentIndex(0);
  try {
    const auto db = DatabaseHelper::instance().database();
    empresa_ = EmpresaRepository(db).getEmpresaPrincipal();
    if (empresa_) {
      config_ = FiscalConfigRepository(db).getPorEmpresaId(empresa_->id);
      prestadorIm_ = empresa_->inscricaoMunicipal.value_or(QString());
      // the company's own municipality is the only one offered besides "another"
      const QString cidade = empresa_->cidade.value_or(QString()).trimmed();
      if (auto* m = qobject_cast<AppDropdown*>(campo(QStringLiteral("municipioPrestacao")))) {
        QList<AppDropdownItem> itens;
        if (!cidade.isEmpty()) {
          const QString nome = cidade + QStringLiteral(" - ") + empresa_->uf;
          itens.append({nome, nome, {}});
        }
        itens.append({QStringLiteral("Outro Município"), QStringLiteral("Outro Município"), {}});
        m->setItems(itens);
        // Selects the first item: the company's city, written like "Cidade - UF", or "Outro
        // Município" when the company has none on record.
        m->setValue(itens.first().value);
      }
    }
    // Without a stored configuration the page opens in production.
    const bool producao = !config_ || config_->ambiente == AmbienteFiscal::producao;
    if (auto* a = qobject_cast<AppDropdown*>(campo(QStringLiteral("ambiente"))))
      a->setValue(producao ? QStringLiteral("Produção") : QStringLiteral("Homologação"));
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[NfseEmissaoDialog] Erro ao carregar dados iniciais: ") + QString::fromUtf8(e.what()));
  }
  // Must run before the snapshot below, because the base and ISS fields belong to it. Calculated
  // later, they would look like an edit by the operator.
  recalcularImpostos();
  if (fechado_) return;
  // what the page opens with (the company's municipality and environment) is nobody's work yet
  retratoGuardado_ = retratoDaEdicao();
  carregando_ = false;
  pilha_->setCurrentIndex(1);
  // Emitted last, when the form is visible and the reference snapshot has been taken.
  emit carregado();
}

// Updates the base and ISS shown while typing; montarDps calculates the real amounts on its own. A
// value of 1.000,00 with a discount of 100,00 at 5% shows 900,00 and 45,00. A discount above the
// value gives a base of 0, not a negative one. It returns early while the two fields do not exist.
void NfseEmissaoDialog::recalcularImpostos() {
  auto* base = qobject_cast<AppTextField*>(campo(QStringLiteral("baseCalculo")));
  auto* iss = qobject_cast<AppTextField*>(campo(QStringLiteral("valorIss")));
  if (!base || !iss) return;
  const NfseEmissaoFormulario f = formulario();
  const double b = std::max(0.0, lerValor(f.valorServico) - lerValor(f.desconto));
  base->setText(formatarDecimal(b));
  iss->setText(formatarDecimal(b * lerAliquota(f.aliquotaIss) / 100.0));
}

// The new taker replaces the old one completely. The old state is passed along for clients that
// have none.
void NfseEmissaoDialog::selecionarCliente(const ClienteModel& cliente) {
  tomador_ = tomadorDoCliente(cliente, tomador_.uf);
  atualizarTomador();
}

// Only the person type survives; the other values return to their defaults.
void NfseEmissaoDialog::limparTomador() {
  const QString tipo = tomador_.tipoPessoa;
  tomador_ = NfseTomadorValores{};
  tomador_.tipoPessoa = tipo;
  atualizarTomador();
}

// Serves the clear button and also the footer button once an NFS-e is authorised. Dropping nfse_
// is what allows another emission. The dropdowns and the mail option keep their values, and
// recebido_ stays too, so the caller of show() still receives the last answer.
void NfseEmissaoDialog::limparFormulario() {
  limparTomador();
  for (const char* nome : {"codigoLc116", "descricao", "observacoes"})
    if (auto* c = qobject_cast<AppTextField*>(campo(QString::fromLatin1(nome)))) c->setText({});
  for (const char* nome : {"valorServico", "desconto"})
    if (auto* c = qobject_cast<AppTextField*>(campo(QString::fromLatin1(nome)))) c->setText(QStringLiteral("0,00"));
  if (auto* c = qobject_cast<AppTextField*>(campo(QStringLiteral("aliquotaIss")))) c->setText(QStringLiteral("5,00"));
  resultado_.reset();
  dps_.reset();
  nfse_.reset();
  xml_.clear();
  recalcularImpostos();
  // The earlier history lines are kept; the clearing is just added to them.
  adicionarLog(emKCinza, QStringLiteral("Formulário limpo pelo operador."), QStringLiteral("INFO"));
  atualizarResultado();
  atualizarRodape();
  // a cleared form holds nothing to lose
  retratoGuardado_ = retratoDaEdicao();
}

// Redraws what depends on the taker, so it has to be called after each change to tomador_ made
// outside the mail address field.
void NfseEmissaoDialog::atualizarTomador() {
  if (buscaTomador_) buscaTomador_->setText(tomador_.busca);
  // Text that is already equal is left alone, so a redraw does not move the cursor in the field.
  if (emailDestino_ && emailDestino_->text() != tomador_.email) emailDestino_->setText(tomador_.email);
  // takeAt hands over the layout item, which must be deleted here; the widget in it is separate.
  // The widget is hidden at once and deleted later, in case one of its own handlers is still
  // running.
  while (QLayoutItem* item = tomadorResumo_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  QPointer<NfseEmissaoDialog> self(this);
  auto* linha = new QWidget;
  auto* h = new QHBoxLayout(linha);
  h->setContentsMargins(12, 10, 12, 10);
  // The name alone decides. A taker with a document or an address but no name is shown as not
  // selected.
  if (!tomador_.nome.trimmed().isEmpty()) {
    auto* v = new QVBoxLayout;
    auto* nome = new QLabel(tomador_.nome.toUpper());
    nome->setObjectName(QStringLiteral("tomadorNomeResumo"));
    nome->setStyleSheet(QStringLiteral("font-weight:700;color:#0F172A;"));
    v->addWidget(nome);
    // Just the filled parts are listed. Number and district hang on the street: with all three the
    // text reads like "Rua 7, nº 138 - Centro", and without a street they are left out.
    QStringList itens;
    if (!tomador_.cpfCnpj.isEmpty()) itens << tomador_.cpfCnpj;
    if (!tomador_.logradouro.isEmpty()) {
      QString e = tomador_.logradouro;
      if (!tomador_.numero.isEmpty()) e += QStringLiteral(", nº ") + tomador_.numero;
      if (!tomador_.bairro.isEmpty()) e += QStringLiteral(" - ") + tomador_.bairro;
      itens << e;
    }
    if (!tomador_.cidade.isEmpty() || !tomador_.uf.isEmpty())
      itens << tomador_.cidade + (tomador_.uf.isEmpty() ? QString() : QStringLiteral("/") + tomador_.uf);
    if (!tomador_.telefone.isEmpty()) itens << tomador_.telefone;
    auto* detalhes = new QLabel(itens.join(QStringLiteral("   •   ")));
    detalhes->setObjectName(QStringLiteral("tomadorDetalhesResumo"));
    detalhes->setWordWrap(true);
    detalhes->setStyleSheet(QStringLiteral("color:#475569;"));
    v->addWidget(detalhes);
    h->addLayout(v, 1);
    auto* alterar = AppButton::secondary(QStringLiteral("Alterar"), [self] {
      if (self) self->abrirEdicaoTomador();
    });
    alterar->setObjectName(QStringLiteral("alterarTomador"));
    h->addWidget(alterar);
  } else {
    auto* vazio =
        new QLabel(QStringLiteral("Nenhum tomador selecionado. Digite acima para buscar ou selecione um cliente."));
    vazio->setObjectName(QStringLiteral("tomadorVazio"));
    vazio->setStyleSheet(QStringLiteral("color:#64748B;"));
    h->addWidget(vazio, 1);
    auto* manual = AppButton::ghost({}, QStringLiteral("Preencher manualmente"), [self] {
      if (self) self->abrirEdicaoTomador();
    });
    manual->setObjectName(QStringLiteral("preencherManualmente"));
    h->addWidget(manual);
  }
  tomadorResumo_->addWidget(linha);
}

void NfseEmissaoDialog::abrirBuscaCliente(const QString& termo) {
  QPointer<NfseEmissaoDialog> self(this);
  SelecionarTomadorDialog::abrir(
      this,
      [self](std::optional<ClienteModel> c) {
        // Leaving the picker without a choice gives no client, and the present taker stays.
        if (self && c) self->selecionarCliente(*c);
      },
      termo);
}

// Edits the taker in a dialog that works on its own fields. tomador_ is written by the save button
// alone, so cancelling leaves it untouched.
void NfseEmissaoDialog::abrirEdicaoTomador() {
  QPointer<NfseEmissaoDialog> self(this);
  auto* conteudo = new QWidget;
  auto* v = new QVBoxLayout(conteudo);
  v->setContentsMargins(0, 0, 0, 0);
  // The municipality code has no field in the dialog. It starts as the present one, a postal code
  // lookup may replace it, and saving reads it back, so the handlers share it.
  auto ibge = std::make_shared<QString>(tomador_.ibge);
  // These fields are not registered in campos_, so the snapshot does not see them until they are
  // saved into the taker.
  const auto campoModal = [](const char* nome, const QString& rotulo, const QString& dica, const QString& valor,
                             bool obrigatorio, std::shared_ptr<InputFormatter> mascara = {}) {
    AppTextField::Options o;
    o.label = rotulo;
    o.hint = dica;
    o.initialValue = valor;
    o.isRequired = obrigatorio;
    if (mascara) o.formatters = {mascara};
    auto* c = new AppTextField(o);
    c->setObjectName(QString::fromLatin1(nome));
    return c;
  };
  const auto linha = [v](std::initializer_list<std::pair<QWidget*, int>> itens) {
    auto* h = new QHBoxLayout;
    for (const auto& [w, peso] : itens) h->addWidget(w, peso);
    v->addLayout(h);
  };
  auto* nome = campoModal("tomadorNome", QStringLiteral("Nome / Razão Social"),
                          QStringLiteral("Nome completo ou Razão Social"), tomador_.nome, true);
  auto* doc = campoModal("tomadorDocumento", QStringLiteral("CPF / CNPJ"), QStringLiteral("000.000.000-00"),
                         tomador_.cpfCnpj, true, std::make_shared<CpfCnpjInputFormatter>());
  linha({{nome, 3}, {doc, 2}});
  auto* fone = campoModal("tomadorTelefone", QStringLiteral("Telefone / Celular"), QStringLiteral("(00) 00000-0000"),
                          tomador_.telefone, false, std::make_shared<PhoneInputFormatter>());
  auto* email = campoModal("tomadorEmail", QStringLiteral("E-mail"), QStringLiteral("contato@cliente.com.br"),
                           tomador_.email, false);
  linha({{fone, 2}, {email, 3}});
  auto* cep = campoModal("tomadorCep", QStringLiteral("CEP"), QStringLiteral("00000-000"), tomador_.cep, false,
                         std::make_shared<CepInputFormatter>());
  // Created without an action, like the dialog's own buttons, because the handlers need the dialog
  // pointer that comes further down.
  auto* buscar = AppButton::secondary(QStringLiteral("Buscar"), {});
  buscar->setObjectName(QStringLiteral("buscarCep"));
  buscar->setLoadingLabel(QStringLiteral("Buscar"));
  auto* rua = campoModal("tomadorLogradouro", QStringLiteral("Logradouro / Rua"), QStringLiteral("Ex: Rua 7"),
                         tomador_.logradouro, false);
  auto* numero = campoModal("tomadorNumero", QStringLiteral("Número"), QStringLiteral("138"), tomador_.numero, false);
  {
    auto* h = new QHBoxLayout;
    h->addWidget(cep, 2);
    h->addWidget(buscar, 0, Qt::AlignBottom);
    h->addWidget(rua, 4);
    h->addWidget(numero, 1);
    v->addLayout(h);
  }
  auto* bairro =
      campoModal("tomadorBairro", QStringLiteral("Bairro"), QStringLiteral("Minérios"), tomador_.bairro, false);
  auto* cidade =
      campoModal("tomadorCidade", QStringLiteral("Cidade"), QStringLiteral("Parauapebas"), tomador_.cidade, false);
  // a taker without a state keeps none until one is typed or looked up
  auto* uf = campoModal("tomadorUf", QStringLiteral("UF"), QStringLiteral("PA"), tomador_.uf, false);
  linha({{bairro, 3}, {cidade, 3}, {uf, 1}});

  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {});
  auto* salvar = AppButton::primary(QStringLiteral("Salvar Dados"), {});
  salvar->setObjectName(QStringLiteral("salvarTomador"));
  AppDialog::Options o;
  o.actions = {cancelar, salvar};
  o.maxWidth = 650;
  auto* dialogo = new AppDialog(window(), QStringLiteral("Dados do Tomador do Serviço"), conteudo, o);
  dialogo->setObjectName(QStringLiteral("dadosTomadorDialog"));
  dialogo->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<AppDialog> dp(dialogo);
  cancelar->setOnPressed([dp] {
    if (dp) dp->reject();
  });
  buscar->setOnPressed([self, dp, cep, buscar, rua, bairro, cidade, uf, ibge] {
    if (!self || !dp) return;
    const QString digitos = DocumentNormalizer::normalizeDigits(cep->text());
    // A code that does not have eight digits ends the press silently: "01234-567" is looked up,
    // "01234" is not.
    if (digitos.size() != 8) return;
    buscar->setLoading(true);
    buscar->setActionEnabled(false);
    // Address and timeout of the service are read before the job starts and passed by value, so
    // the background part touches no widget.
    const QString base = CepService::baseUrl();
    const int tempo = CepService::timeoutSegundos();
    runInBackground<std::optional<CepEndereco>>(
        dp, [base, digitos, tempo] { return CepService::consultar(base, digitos, tempo); },
        [self, dp, cep, buscar, rua, bairro, cidade, uf, ibge](std::optional<CepEndereco> e, std::exception_ptr erro) {
          // The fields and the button belong to the dialog, so this one test covers all the plain
          // pointers captured here.
          if (!dp) return;
          buscar->setLoading(false);
          buscar->setActionEnabled(true);
          // A found address clears the note. Otherwise the text depends on the exception, which is
          // null when the lookup ran but found nothing.
          cep->setNote(e ? QString() : CepService::textoSemEndereco(erro));
          if (e) {
            // What the answer does not contain leaves the typed text in place. A null string marks
            // such a gap, whereas an empty one that is not null overwrites the field.
            if (!e->logradouro.isNull()) rua->setText(e->logradouro);
            if (!e->bairro.isNull()) bairro->setText(e->bairro);
            if (e->localidade) cidade->setText(*e->localidade);
            if (e->uf) uf->setText(e->uf->toUpper());
            if (e->ibge) *ibge = *e->ibge;
          }
          // Emitted after a failed lookup too: it says that the lookup has ended, not that it
          // found an address.
          if (self) emit self->cepConsultado();
        });
  });
  salvar->setOnPressed([self, dp, nome, doc, fone, email, cep, rua, numero, bairro, cidade, uf, ibge] {
    if (!self || !dp) return;
    // Works on a reference, so what the dialog does not show, such as the municipal registration
    // and the complement, is kept. Nothing is required at this point; campoFaltando checks for the
    // name on sending.
    NfseTomadorValores& t = self->tomador_;
    t.nome = nome->text().trimmed();
    t.busca = t.nome;
    t.cpfCnpj = doc->text().trimmed();
    t.telefone = fone->text().trimmed();
    t.email = email->text().trimmed();
    t.cep = cep->text().trimmed();
    t.logradouro = rua->text().trimmed();
    t.numero = numero->text().trimmed();
    t.bairro = bairro->text().trimmed();
    t.cidade = cidade->text().trimmed();
    t.ibge = ibge->trimmed();
    t.uf = uf->text().trimmed().toUpper();
    // The person type follows the document as in tomadorDoCliente: 14 characters after normalising
    // mean a company.
    t.tipoPessoa = DocumentNormalizer::normalizeCpfCnpj(t.cpfCnpj).size() == 14 ? QStringLiteral("Jurídica")
                                                                                : QStringLiteral("Física");
    self->atualizarTomador();
    dp->accept();
  });
  dialogo->openOver();
}

void NfseEmissaoDialog::abrirBuscaLc116() {
  QPointer<NfseEmissaoDialog> self(this);
  // the services screen's catalogue picker: typed, walked with the arrows and chosen with Enter
  auto achados = std::make_shared<QList<Lc116Item>>();
  auto* dialogo = new SelecaoCatalogoFiscalDialog(
      window(), QStringLiteral("Catálogo de Serviços da LC 116/2003"), QString(),
      QStringLiteral("Pesquise por código (ex: 01.07) ou descrição do serviço..."),
      QStringLiteral("Nenhum serviço encontrado."),
      [achados](const QString& busca) {
        *achados = filtrarLc116(busca);
        QList<SelecaoCatalogoFiscalDialog::Linha> linhas;
        for (const Lc116Item& i : *achados)
          linhas.append(
              {QStringLiteral("[%1]  %2").arg(i.codigo, i.descricao), QStringLiteral("Subitem: ") + i.subitem});
        return linhas;
      },
      [self, achados](int indice) {
        // The index refers to the list from the latest search, which both callbacks share. The
        // range is checked before that list is used.
        if (!self || indice < 0 || indice >= achados->size()) return;
        const Lc116Item& item = achados->at(indice);
        if (auto* c = qobject_cast<AppTextField*>(self->campo(QStringLiteral("codigoLc116")))) c->setText(item.codigo);
        // The code is replaced, but a description already written by the operator is kept; the
        // catalogue's text fills just a blank one.
        if (auto* d = qobject_cast<AppTextField*>(self->campo(QStringLiteral("descricao")));
            d && d->text().trimmed().isEmpty())
          d->setText(item.descricao);
      });
  dialogo->setObjectName(QStringLiteral("lc116Dialog"));
  dialogo->setAttribute(Qt::WA_DeleteOnClose);
  dialogo->openOver();
}

// The newest event goes to the top of the list. An event without a code shows a dash in that
// column.
void NfseEmissaoDialog::adicionarLog(const QColor& cor, const QString& mensagem, const QString& status,
                                     const QString& codigo) {
  log_.prepend({QDateTime::currentDateTime(), status, codigo.isEmpty() ? QStringLiteral("-") : codigo, mensagem, cor});
  atualizarLog();
}

// Draws the whole list anew, either as a table or as a short notice when there are no events. The
// old content is removed as in atualizarTomador, hidden first and deleted later.
void NfseEmissaoDialog::atualizarLog() {
  while (QLayoutItem* item = logLayout_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  if (log_.isEmpty()) {
    auto* vazio = new QLabel(QStringLiteral("Nenhum evento registrado até o momento."));
    vazio->setObjectName(QStringLiteral("logVazio"));
    vazio->setAlignment(Qt::AlignCenter);
    vazio->setStyleSheet(QStringLiteral("color:#94A3B8;"));
    logLayout_->addWidget(vazio);
    return;
  }
  auto* t = new QTableWidget(static_cast<int>(log_.size()), 4);
  t->setObjectName(QStringLiteral("tabelaLog"));
  t->setHorizontalHeaderLabels(
      {QStringLiteral("Data/Hora"), QStringLiteral("Status"), QStringLiteral("Código"), QStringLiteral("Mensagem")});
  t->verticalHeader()->hide();
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setSelectionMode(QAbstractItemView::NoSelection);
  t->setColumnWidth(0, 170);
  t->setColumnWidth(1, 120);
  t->setColumnWidth(2, 80);
  t->horizontalHeader()->setStretchLastSection(true);
  for (int i = 0; i < log_.size(); ++i) {
    const NfseLogItem& l = log_.at(i);
    auto* hora =
        new QTableWidgetItem(QStringLiteral("● ") + l.dataHora.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    hora->setForeground(l.cor);
    t->setItem(i, 0, hora);
    auto* badge = new QLabel(l.status.toUpper());
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("color:%1;border-radius:6px;padding:1px 6px;font-weight:600;font-size:11px;")
                             .arg(emStatusCorTexto(l.status)));
    // The cell holds the text twice: the item keeps it in the table's data, and the label placed
    // over it gives the coloured badge.
    t->setItem(i, 1, new QTableWidgetItem(l.status.toUpper()));
    t->setCellWidget(i, 1, badge);
    t->setItem(i, 2, new QTableWidgetItem(l.codigo));
    t->setItem(i, 3, new QTableWidgetItem(l.mensagem));
  }
  logLayout_->addWidget(t);
}

// Derives the lower tabs from the members and changes none of them, so it may be called at any
// time and any number of times.
void NfseEmissaoDialog::atualizarResultado() {
  // XML is available even before an answer, because emitirNfse stores the built DPS text ahead of
  // the transmission.
  for (AppButton* b : botoesXml_) b->setActionEnabled(!xml_.isEmpty());
  if (imprimir_) imprimir_->setActionEnabled(nfse_ && empresa_ && dps_);
  if (xmlView_)
    xmlView_->setText(xml_.isEmpty()
                          ? QStringLiteral("O XML e DANFSe estarão disponíveis após a geração e validação da nota.")
                          : xml_);
  // A resend needs both an authorised NFS-e and an address that is not blank.
  if (reenviar_) reenviar_->setActionEnabled(nfse_.has_value() && !tomador_.email.trimmed().isEmpty());
  if (statusEmail_)
    statusEmail_->setText(nfse_ ? QStringLiteral("Status: Pronto para disparo automático via SMTP do sistema.")
                                : QStringLiteral("Aguardando autorização da NFS-e para disparo de e-mail."));
  if (eventos_) {
    const QString ambiente = formulario().ambiente;
    eventos_->setText(nfse_ ? QStringLiteral("✔ Evento de Autorização: ") + nfse_->chaveAcesso +
                                  QStringLiteral("\nData de Registro: ") +
                                  QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) +
                                  QStringLiteral(" • Ambiente: ") + ambiente
                            : QStringLiteral("Nenhum evento registrado ainda. Eventos de autorização, cancelamento e "
                                             "substituição serão exibidos aqui."));
  }
}

// While a transmission runs, clearing, cancelling and sending are blocked. The main button's
// wording follows nfse_, the same member that decides what a press does.
void NfseEmissaoDialog::atualizarRodape() {
  for (AppButton* b : {limpar_, cancelar_, emitir_})
    if (b) b->setActionEnabled(!transmitindo_);
  if (emitir_) {
    emitir_->setLoading(transmitindo_);
    emitir_->setLabel(nfse_ ? QStringLiteral("Nova NFS-e") : QStringLiteral("Emitir NFS-e"));
    emitir_->setIconName(nfse_ ? QStringLiteral("add") : QStringLiteral("send"));
  }
  if (resultadoFixo_) {
    // The old text may stay in the label after a reset, since the label is hidden whenever there
    // is no NFS-e.
    if (nfse_)
      resultadoFixo_->setText(QStringLiteral("✔ NFS-e nº %1 autorizada • Chave %2")
                                  .arg(QString::number(nfse_->numeroNfse), nfse_->chaveAcesso));
    resultadoFixo_->setVisible(nfse_.has_value());
  }
}

// The tests come before any state changes, so a refusal leaves the page as it was. Once
// transmitindo_ is set, it is concluirEmissao that clears it again, so an early return added
// further down has to go through there.
void NfseEmissaoDialog::emitirNfse() {
  if (transmitindo_) return;
  // the operation this page authorised is not sent a second time
  if (nfse_) {
    AppToast::warning(this, QStringLiteral("A NFS-e nº %1 desta página já foi autorizada e não será enviada de novo. "
                                           "Use \"Nova NFS-e\" para emitir outra.")
                                .arg(nfse_->numeroNfse));
    return;
  }
  if (!empresa_) {
    AppToast::error(this, QStringLiteral("Dados da empresa emissora não carregados."));
    return;
  }
  const NfseEmissaoFormulario f = formulario();
  if (const auto falta = campoFaltando(f)) {
    AppToast::warning(this, *falta);
    return;
  }
  transmitindo_ = true;
  // Remembers the form as it was sent. If the emission succeeds this becomes the reference, and
  // edits made in the meantime still count as unsaved work.
  retratoEnviado_ = retratoDaEdicao();
  atualizarRodape();
  abas_->setCurrentIndex(0);
  adicionarLog(emKAzul, QStringLiteral("Iniciando montagem e estruturação da DPS Nacional..."),
               QStringLiteral("GERAÇÃO"));
  NfseDpsModel dps;
  try {
    dps = montarDps(f, *empresa_, config_, QDate::currentDate());
  } catch (const std::exception& e) {
    // A DPS that cannot be built ends like a failed transmission: the same history line, popup,
    // released buttons and signal. Nothing has been sent by then.
    concluirEmissao({}, std::make_exception_ptr(std::runtime_error(e.what())), {}, false, {}, {});
    return;
  }
  dps_ = dps;
  // This text is for the XML tab. If it cannot be built the failure is logged and the sending goes
  // on, since the service receives the DPS itself.
  try {
    xml_ = DpsXmlBuilder::construirXmlDps(dps);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[NfseEmissaoDialog] XML da DPS não montado: ") + QString::fromUtf8(e.what()));
  }
  atualizarResultado();
  adicionarLog(emKVerde, QStringLiteral("Enviando NFS-e para a SEFIN Nacional (") + f.ambiente + QStringLiteral(")..."),
               QStringLiteral("ENVIO"), QStringLiteral("E0178"));
  QPointer<NfseEmissaoDialog> self(this);
  // Mail option and address are fixed at the moment of sending; changing them during the
  // transmission does not affect this NFS-e.
  const bool email = enviarEmail_;
  const QString para = tomador_.email.trimmed();
  const QString ambiente = f.ambiente;
  runInBackground<NFSeEmissaoResultadoGeral>(
      this,
      [dps] {
        // Runs outside the interface thread. It owns a copy of the DPS and touches no member of
        // the page, which may be gone before it ends.
        NFSeEmissaoResultadoGeral r = NFSeService::instance().emitirNfse(dps);
        // an authorisation counts once the stored NFS-e reads back
        if (r.sucesso && r.nfse) {
          const auto lida = NfseRepository({}).obterPorId(r.nfse->id);
          if (!lida) {
            r.sucesso = false;
            r.mensagem = QStringLiteral("A NFS-e foi autorizada, mas não foi encontrada no banco de dados local.");
          } else {
            // The stored record takes the place of the one returned, so the page shows, prints and
            // mails what the database holds.
            r.nfse = lida;
          }
        }
        return r;
      },
      [self, dps, email, para, ambiente](NFSeEmissaoResultadoGeral r, std::exception_ptr erro) {
        // A page that was closed, even if not yet destroyed, does not process the answer. The work
        // in the job itself is complete by then.
        if (self && !self->fechado_) self->concluirEmissao(std::move(r), erro, dps, email, para, ambiente);
      });
}

// The common end of an emission, with three outcomes: an exception, an authorisation or a refusal.
// Each one releases the buttons, redraws the result and emits emissaoConcluida, in that order, so
// listeners find the page in its final state.
void NfseEmissaoDialog::concluirEmissao(NFSeEmissaoResultadoGeral r, std::exception_ptr erro, NfseDpsModel,
                                        bool enviarEmail, const QString& email, const QString&) {
  if (erro) {
    // On an exception the page's previous answer is left alone, so show() would still hand back an
    // earlier one if there was any.
    const QString texto = describeException(erro);
    adicionarLog(emKVermelho, QStringLiteral("Exceção não tratada na emissão: ") + texto, QStringLiteral("ERRO"),
                 QStringLiteral("E0178"));
    showBlurredPopup(this, QStringLiteral("Ocorreu um erro ao emitir a NFS-e: ") + texto,
                     QStringLiteral("Erro Interno"), PopupType::error);
    transmitindo_ = false;
    atualizarRodape();
    atualizarResultado();
    emit emissaoConcluida(false);
    return;
  }
  resultado_ = r;
  // A refusal is kept here as well. Unlike resultado_, this copy is not reset with the form,
  // because it is what show() returns.
  recebido_ = r;
  // The XML of the NFS-e replaces that of the DPS in the tab; if it is empty, the DPS text stays.
  if (r.nfse && !r.nfse->xmlNfse.isEmpty()) xml_ = r.nfse->xmlNfse;
  // The DPS that comes back replaces the one built on the page, so printing and the file name use
  // its data.
  if (r.dps) dps_ = r.dps;
  // the DPS was checked against the schema once the provider signed it (it signs only a valid one)
  const bool validado = r.dps && r.dps->xmlDpsAssinado &&
                        r.dps->xmlDpsAssinado->contains(QStringLiteral("<Signature")) &&
                        !r.dps->erroCodigo.value_or(QString()).startsWith(QStringLiteral("ERRO_SCHEMA"));
  if (validado || r.sucesso)
    adicionarLog(emKAzul, QStringLiteral("XML validado com sucesso conforme Schema XSD v1.01."),
                 QStringLiteral("VALIDAÇÃO"));
  if (r.sucesso) {
    // From here on emitirNfse refuses to send, and the footer offers a new NFS-e instead.
    nfse_ = r.nfse;
    // the authorised NFS-e lives in its record; an edit made while it was sent does not
    retratoGuardado_ = retratoEnviado_;
    const QString numero = r.nfse ? QString::number(r.nfse->numeroNfse) : QStringLiteral("Autorizada");
    adicionarLog(
        emKVerde,
        QStringLiteral("NFS-e autorizada com sucesso. Protocolo / Chave: ") + (r.nfse ? r.nfse->chaveAcesso : numero),
        QStringLiteral("ENVIO"));
    // The mail starts on its own and does not hold up the steps below. If it fails there is a
    // message, but the authorisation stands. The history line is written once the mail has gone
    // out.
    if (enviarEmail && !email.isEmpty() && nfse_) {
      QPointer<NfseEmissaoDialog> self(this);
      emEnviarNfsePorEmail(this, *nfse_, email, false, [self, email] {
        if (self)
          self->adicionarLog(emCorPrimaria(), QStringLiteral("Disparando cópia da NFS-e para o e-mail: ") + email,
                             QStringLiteral("INFO"));
      });
    }
    showBlurredPopup(
        this,
        QStringLiteral("A NFS-e nº ") + numero + QStringLiteral(" foi autorizada e sincronizada com a base nacional."),
        QStringLiteral("NFS-e Autorizada com Sucesso!"), PopupType::success);
  } else {
    // The first error line gives the code for the summary entry, with E0178 as the fallback. Lines
    // without a code of their own inherit it: after "E1234 - texto", a second line "detalhe" is
    // also listed under E1234.
    QString principal = r.erros.isEmpty() ? QString() : codigoDaLinha(r.erros.first());
    if (principal.isEmpty()) principal = QStringLiteral("E0178");
    adicionarLog(emKVermelho, r.mensagem, QStringLiteral("ERRO"), principal);
    // New entries go to the top, so the summary written just before ends up below these lines.
    for (const QString& linha : r.erros) {
      const QString c = codigoDaLinha(linha);
      adicionarLog(emKVermelho, linha, QStringLiteral("ERRO"), c.isEmpty() ? principal : c);
    }
    // each code with its description, as the national system returned them
    QString texto = r.mensagem;
    // A line that the message already contains is not repeated, so the popup shows each text once.
    for (const QString& linha : r.erros)
      if (!texto.contains(linha)) texto += QStringLiteral("\n• ") + linha;
    showBlurredPopup(this, texto, QStringLiteral("Falha na Emissão da NFS-e"), PopupType::error);
  }
  // Cleared before the two redraws because atualizarRodape reads it; in the other order the
  // buttons would stay blocked.
  transmitindo_ = false;
  atualizarRodape();
  atualizarResultado();
  emit emissaoConcluida(r.sucesso);
}
