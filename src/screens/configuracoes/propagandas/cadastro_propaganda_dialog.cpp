/*
 * Lets a user create or edit an advertising campaign and stores it. The constructor builds the
 * form and fills it from the campaign to edit or from defaults; salvar checks the widgets' values
 * and writes one model to the database. Two helpers convert the chosen branches and terminals
 * between ticked rows and stored text. The image path and the fill mode are kept in imagem_ and
 * modo_, and the preview is redrawn when either changes. Dates are shown in local time and stored
 * in UTC.
 */
#include "screens/configuracoes/propagandas/cadastro_propaganda_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/database/database_helper.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "core/widgets/app_toast.h"
#include "platform/seletor_arquivos.h"
#include "screens/configuracoes/propagandas/tela_descanso_preview_dialog.h"
#include "widgets/button/app_button.h"
#include "widgets/date/app_date_range_picker.h"

namespace {

// Used for a new campaign and for an edited one without a description, so saving such an edit
// unchanged stores this text. The accents are UTF-8 bytes, hence fromUtf8 at each use.
const char* const kDescricaoPadrao = "Promoções e produtos em destaque";

QLabel* cpdTitulo(const QString& t, QWidget* pai) {
  auto* l = new QLabel(t, pai);
  l->setStyleSheet(QStringLiteral("font-weight:600; color:#0F172A;"));
  return l;
}

// The id travels in Qt::UserRole and the name is only shown, so equal names do not mix up two
// entries. marcados reads the same role back.
QListWidget* cpdLista(const QList<CadastroPropagandaDialog::Opcao>& opcoes, const QStringList& escolhidos,
                      QWidget* pai) {
  auto* l = new QListWidget(pai);
  l->setMinimumHeight(110);
  for (const auto& [id, nome] : opcoes) {
    auto* item = new QListWidgetItem(nome, l);
    item->setData(Qt::UserRole, id);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(escolhidos.contains(id) ? Qt::Checked : Qt::Unchecked);
  }
  return l;
}

}  // namespace

QString CadastroPropagandaDialog::escopo(const QStringList& escolhidos, const QList<Opcao>& opcoes,
                                         const QString& todos) {
  if (escolhidos.size() >= opcoes.size()) return todos;
  QJsonArray a;
  for (const QString& id : escolhidos) a.append(id);
  return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

// The reverse of escopo. Text that is not a JSON array, such as TODAS, selects everything. Ids no
// longer offered and repeats are dropped: with options a and b, ["a","x","a"] gives a. When
// nothing is left, as for ["x"], all options are selected, so the result is empty only when there
// are no options.
QStringList CadastroPropagandaDialog::escolhidosDe(const QString& escopo, const QList<Opcao>& opcoes) {
  QStringList todos;
  for (const auto& o : opcoes) todos << o.first;
  const QJsonDocument doc = QJsonDocument::fromJson(escopo.trimmed().toUtf8());
  if (!doc.isArray()) return todos;
  QStringList out;
  for (const QJsonValue& v : doc.array())
    if (todos.contains(v.toString()) && !out.contains(v.toString())) out << v.toString();
  return out.isEmpty() ? todos : out;
}

// Opens the dialog and returns it. The database is filled in here because salvar dereferences it.
// The dialog deletes itself when closed, so the returned pointer must not be used past that.
CadastroPropagandaDialog* CadastroPropagandaDialog::exibir(QWidget* context,
                                                           std::optional<CampanhaPropagandaModel> campanha,
                                                           const QString& empresaId, Deps deps) {
  if (!deps.database) deps.database = DatabaseHelper::instance().database();
  auto* d = new CadastroPropagandaDialog(context, new QWidget, std::move(campanha), empresaId, std::move(deps));
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->openOver();
  return d;
}

// The base class is built first and reads campanha for the title, before the value moves into
// original_. From then on an empty original_ means a new campaign. The button actions capture this
// early but run only on a click, when the dialog is complete.
CadastroPropagandaDialog::CadastroPropagandaDialog(QWidget* context, QWidget* content,
                                                   std::optional<CampanhaPropagandaModel> campanha, QString empresaId,
                                                   Deps deps)
    : AppDialog(context, campanha ? QStringLiteral("Editar Propaganda") : QStringLiteral("Nova Propaganda"), content,
                [this] {
                  Options o;
                  o.subtitle = QStringLiteral("Configure as informações da propaganda que será exibida nos terminais.");
                  o.maxWidth = 980;
                  o.dismissible = false;
                  o.actions << AppButton::secondary(QStringLiteral("Cancelar"), [this] { reject(); })
                            << AppButton::primary(QStringLiteral("Salvar"), [this] { salvar(); });
                  return o;
                }()),
      original_(std::move(campanha)),
      empresaId_(std::move(empresaId)),
      deps_(std::move(deps)) {
  setObjectName(QStringLiteral("CadastroPropagandaDialog"));
  const QDateTime agora = (deps_.relogio ? *deps_.relogio : Clock::system()).now().toLocalTime();
  auto* root = new QGridLayout(content);
  root->setContentsMargins(0, 0, 0, 0);
  root->setHorizontalSpacing(18);
  root->setVerticalSpacing(8);

  // picture and fit
  auto* esquerda = new QVBoxLayout;
  esquerda->addWidget(cpdTitulo(QStringLiteral("Imagem da propaganda"), content));
  auto* escolher = AppButton::secondary(
      QStringLiteral("Clique para selecionar uma imagem"), [this] { escolherImagem(); }, content);
  escolher->setObjectName(QStringLiteral("propagandaEscolherImagem"));
  esquerda->addWidget(escolher);
  imagemRotulo_ = new QLabel(QStringLiteral("JPG, PNG ou WebP • Recomendado: 1920 × 1080 (16:9)"), content);
  imagemRotulo_->setStyleSheet(QStringLiteral("color:#64748B;"));
  esquerda->addWidget(imagemRotulo_);
  esquerda->addWidget(new QLabel(QStringLiteral("Modo de preenchimento no monitor:"), content));
  preencher_ = new QRadioButton(QStringLiteral("Preencher tela (cobrir 100%)"), content);
  ajustar_ = new QRadioButton(QStringLiteral("Ajustar sem cortar (conter)"), content);
  // toggled fires for both buttons at a change, so only the one switched on sets the mode. The
  // first setChecked further down goes through here too, so it has to come after the preview, name
  // and counter widgets exist.
  connect(preencher_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) definirModo(QStringLiteral("PREENCHER"));
  });
  connect(ajustar_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) definirModo(QStringLiteral("AJUSTAR"));
  });
  esquerda->addWidget(preencher_);
  esquerda->addWidget(ajustar_);
  root->addLayout(esquerda, 0, 0);

  auto* direita = new QVBoxLayout;
  auto* linhaPrevia = new QHBoxLayout;
  linhaPrevia->addWidget(cpdTitulo(QStringLiteral("Prévia fiel no monitor"), content));
  linhaPrevia->addStretch();
  auto* cheia = AppButton::secondary(
      QStringLiteral("Prévia em tela cheia"), [this] { abrirPrevia(); }, content);
  cheia->setObjectName(QStringLiteral("propagandaPreviaCheia"));
  linhaPrevia->addWidget(cheia);
  direita->addLayout(linhaPrevia);
  previa_ = new QLabel(content);
  previa_->setObjectName(QStringLiteral("propagandaPrevia"));
  // The fixed 16:9 size gives atualizarPrevia real dimensions before the dialog is laid out.
  previa_->setFixedSize(320, 180);
  previa_->setAlignment(Qt::AlignCenter);
  previa_->setWordWrap(true);
  previa_->setStyleSheet(QStringLiteral("background:#000; color:#CBD5E1; border-radius:8px;"));
  direita->addWidget(previa_);
  root->addLayout(direita, 0, 1);

  // name, description, period
  auto* dados = new QGridLayout;
  int r = 0;
  dados->addWidget(cpdTitulo(QStringLiteral("Nome da campanha *"), content), r++, 0, 1, 2);
  nome_ = new QLineEdit(content);
  nome_->setObjectName(QStringLiteral("propagandaNome"));
  nome_->setPlaceholderText(QStringLiteral("Ex: Ofertas da Semana"));
  nome_->setMaxLength(100);
  dados->addWidget(nome_, r++, 0, 1, 2);
  nomeErro_ = new QLabel(content);
  nomeErro_->setStyleSheet(QStringLiteral("color:#DC2626;"));
  contador_ = new QLabel(content);
  contador_->setAlignment(Qt::AlignRight);
  dados->addWidget(nomeErro_, r, 0);
  dados->addWidget(contador_, r++, 1);
  dados->addWidget(cpdTitulo(QStringLiteral("Descrição curta (subtítulo)"), content), r++, 0, 1, 2);
  descricao_ = new QLineEdit(content);
  descricao_->setObjectName(QStringLiteral("propagandaDescricao"));
  descricao_->setPlaceholderText(QStringLiteral("Ex: Promoções e produtos em destaque"));
  dados->addWidget(descricao_, r++, 0, 1, 2);
  dados->addWidget(cpdTitulo(QStringLiteral("Data e hora de início *"), content), r, 0);
  dados->addWidget(cpdTitulo(QStringLiteral("Data e hora de término *"), content), r++, 1);
  inicio_ = new QDateTimeEdit(content);
  termino_ = new QDateTimeEdit(content);
  // The same limits as the period picker below, so a period chosen there fits both editors.
  for (QDateTimeEdit* e : {inicio_, termino_}) {
    e->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm"));
    e->setCalendarPopup(true);
    e->setMinimumDate(QDate(2020, 1, 1));
    e->setMaximumDate(QDate(2035, 1, 1));
  }
  inicio_->setObjectName(QStringLiteral("propagandaInicio"));
  termino_->setObjectName(QStringLiteral("propagandaTermino"));
  dados->addWidget(inicio_, r, 0);
  dados->addWidget(termino_, r++, 1);
  auto* periodo = AppButton::secondary(
      QStringLiteral("Escolher período"),
      [this] {
        // The picker may answer after the dialog is gone, and an empty answer leaves both dates as
        // they were.
        QPointer<CadastroPropagandaDialog> self(this);
        showAppDateRangePicker(this, QDate(2020, 1, 1), QDate(2035, 1, 1), {inicio_->date(), termino_->date()},
                               [self](std::optional<AppDateRangeDialog::Range> p) {
                                 if (!self || !p) return;
                                 // the days change, the times stay
                                 self->inicio_->setDate(p->first);
                                 self->termino_->setDate(p->second);
                               });
      },
      content);
  dados->addWidget(periodo, r++, 0);
  root->addLayout(dados, 1, 0);

  // display settings and distribution
  auto* exib = new QGridLayout;
  int e = 0;
  exib->addWidget(cpdTitulo(QStringLiteral("Tempo na tela (segundos) *"), content), e, 0);
  exib->addWidget(cpdTitulo(QStringLiteral("Ordem de exibição *"), content), e, 1);
  exib->addWidget(cpdTitulo(QStringLiteral("Prioridade"), content), e++, 2);
  tempo_ = new QLineEdit(content);
  tempo_->setObjectName(QStringLiteral("propagandaTempo"));
  ordem_ = new QLineEdit(content);
  ordem_->setObjectName(QStringLiteral("propagandaOrdem"));
  prioridade_ = new QComboBox(content);
  prioridade_->setObjectName(QStringLiteral("propagandaPrioridade"));
  // Index and value are the same for each entry, which lets an edit select by index with the
  // clamped priority: a stored 5 shows the last entry.
  prioridade_->addItem(QStringLiteral("0 (Padrão)"), 0);
  prioridade_->addItem(QStringLiteral("1 (Alta)"), 1);
  prioridade_->addItem(QStringLiteral("2 (Urgente)"), 2);
  exib->addWidget(tempo_, e, 0);
  exib->addWidget(ordem_, e, 1);
  exib->addWidget(prioridade_, e++, 2);
  ativo_ = new QCheckBox(QStringLiteral("Campanha ativa"), content);
  ativo_->setObjectName(QStringLiteral("propagandaAtiva"));
  exib->addWidget(ativo_, e++, 0, 1, 3);
  auto* explica =
      new QLabel(QStringLiteral("Quando desativada, a propaganda não será exibida nos terminais."), content);
  explica->setStyleSheet(QStringLiteral("color:#64748B;"));
  exib->addWidget(explica, e++, 0, 1, 3);
  exib->addWidget(cpdTitulo(QStringLiteral("Distribuição"), content), e++, 0, 1, 3);
  const QStringList filiaisEscolhidas =
      escolhidosDe(original_ ? original_->filiaisEscopo : QStringLiteral("TODAS"), deps_.filiais);
  const QStringList terminaisEscolhidos =
      escolhidosDe(original_ ? original_->terminaisEscopo : QStringLiteral("TODOS"), deps_.terminais);
  auto* colF = new QVBoxLayout;
  colF->addWidget(new QLabel(QStringLiteral("Filiais"), content));
  auto* todasF = new QCheckBox(QStringLiteral("Selecionar todos"), content);
  todasF->setObjectName(QStringLiteral("propagandaTodasFiliais"));
  todasF->setChecked(filiaisEscolhidas.size() >= deps_.filiais.size());
  // clicked, unlike toggled, does not fire for setChecked. Unticking one of three branches clears
  // this box from code, and with toggled that would go on to untick the other two.
  connect(todasF, &QCheckBox::clicked, this, [this](bool on) { selecionarTodas(true, on); });
  colF->addWidget(todasF);
  filiaisLista_ = cpdLista(deps_.filiais, filiaisEscolhidas, content);
  filiaisLista_->setObjectName(QStringLiteral("propagandaFiliais"));
  colF->addWidget(filiaisLista_);
  auto* colT = new QVBoxLayout;
  colT->addWidget(new QLabel(QStringLiteral("Terminais"), content));
  auto* todosT = new QCheckBox(QStringLiteral("Selecionar todos"), content);
  todosT->setObjectName(QStringLiteral("propagandaTodosTerminais"));
  todosT->setChecked(terminaisEscolhidos.size() >= deps_.terminais.size());
  connect(todosT, &QCheckBox::clicked, this, [this](bool on) { selecionarTodas(false, on); });
  colT->addWidget(todosT);
  terminaisLista_ = cpdLista(deps_.terminais, terminaisEscolhidos, content);
  terminaisLista_->setObjectName(QStringLiteral("propagandaTerminais"));
  colT->addWidget(terminaisLista_);
  auto* dist = new QHBoxLayout;
  dist->addLayout(colF);
  dist->addLayout(colT);
  exib->addLayout(dist, e++, 0, 1, 3);
  resumo_ = new QLabel(content);
  resumo_->setObjectName(QStringLiteral("propagandaResumo"));
  exib->addWidget(resumo_, e++, 0, 1, 3);
  root->addLayout(exib, 1, 1);

  // values: a new campaign runs from today for a week
  if (original_) {
    nome_->setText(original_->nomeCampanha);
    descricao_->setText(original_->descricao ? *original_->descricao : QString::fromUtf8(kDescricaoPadrao));
    tempo_->setText(QString::number(original_->tempoTelaSegundos));
    ordem_->setText(QString::number(original_->ordemExibicao));
    prioridade_->setCurrentIndex(std::clamp(original_->prioridade, 0, 2));
    inicio_->setDateTime(original_->dataInicio.toLocalTime());
    termino_->setDateTime(original_->dataTermino.toLocalTime());
    ativo_->setChecked(original_->ativo);
    imagem_ = original_->imagemPathLocal;
    modo_ = original_->isPreencher() ? QStringLiteral("PREENCHER") : QStringLiteral("AJUSTAR");
  } else {
    nome_->setText(QStringLiteral("Ofertas da Semana"));
    descricao_->setText(QString::fromUtf8(kDescricaoPadrao));
    tempo_->setText(QStringLiteral("8"));
    ordem_->setText(QStringLiteral("1"));
    // From 08:00 today to 22:00 seven days later: opened on the 3rd, it ends on the 10th.
    inicio_->setDateTime(QDateTime(agora.date(), QTime(8, 0)));
    termino_->setDateTime(QDateTime(agora.date().addDays(7), QTime(22, 0)));
    ativo_->setChecked(true);
  }
  (modo_ == QLatin1String("AJUSTAR") ? ajustar_ : preencher_)->setChecked(true);
  // Connected after the fields are filled, so loading a campaign does not trigger it. Typing takes
  // the error away at once, without waiting for another save.
  connect(nome_, &QLineEdit::textChanged, this, [this] {
    nomeErro_->clear();
    atualizarPrevia();
  });
  // The box above the list follows the rows: it is ticked only while all of them are, so 2 of 3
  // clears it. An empty list counts as complete.
  connect(filiaisLista_, &QListWidget::itemChanged, this, [this, todasF] {
    todasF->setChecked(marcados(filiaisLista_).size() >= filiaisLista_->count());
    atualizarResumo();
  });
  connect(terminaisLista_, &QListWidget::itemChanged, this, [this, todosT] {
    todosT->setChecked(marcados(terminaisLista_).size() >= terminaisLista_->count());
    atualizarResumo();
  });
  atualizarResumo();
  atualizarPrevia();
}

QString CadastroPropagandaDialog::erroNome() const { return nomeErro_->text(); }

// Ids come out in list order, not in the order of clicking, so the same choice from the same list
// gives the same stored text.
QStringList CadastroPropagandaDialog::marcados(QListWidget* lista) const {
  QStringList out;
  for (int i = 0; i < lista->count(); ++i)
    if (lista->item(i)->checkState() == Qt::Checked) out << lista->item(i)->data(Qt::UserRole).toString();
  return out;
}

// Each row that changes fires itemChanged, which recomputes the box above. Ticking three empty
// rows turns it off after the first two and on again after the third, so it ends right. The call
// at the end also covers a list where nothing changed.
void CadastroPropagandaDialog::selecionarTodas(bool filiais, bool marcado) {
  QListWidget* l = filiais ? filiaisLista_ : terminaisLista_;
  for (int i = 0; i < l->count(); ++i) l->item(i)->setCheckState(marcado ? Qt::Checked : Qt::Unchecked);
  atualizarResumo();
}

void CadastroPropagandaDialog::atualizarResumo() {
  contador_->setText(QString::number(nome_->text().size()) + QStringLiteral("/100"));
  resumo_->setText(QStringLiteral("Esta campanha será exibida em: %1 filiais e %2 terminais.")
                       .arg(marcados(filiaisLista_).size())
                       .arg(marcados(terminaisLista_).size()));
}

// Redraws the preview from imagem_, modo_ and the name. If the path resolves to nothing or the
// file cannot be loaded, text takes the place of the picture; the name is visible only then, which
// is why typing calls this as well.
void CadastroPropagandaDialog::atualizarPrevia() {
  contador_->setText(QString::number(nome_->text().size()) + QStringLiteral("/100"));
  const QString arquivo = TelaDescansoService::resolverImagem(imagem_);
  QImage img;
  if (!arquivo.isEmpty() && img.load(arquivo)) {
    const QSize alvo = previa_->size();
    // Fitting keeps the whole picture and leaves black bars; filling covers the frame and cuts the
    // excess. A 1000 x 1000 image in 320 x 180 becomes 180 x 180 drawn at x = 70, or 320 x 320
    // drawn at y = -70, which loses 70 rows at the top and at the bottom.
    const QImage s =
        img.scaled(alvo, modo_ == QLatin1String("AJUSTAR") ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding,
                   Qt::SmoothTransformation);
    QImage quadro(alvo, QImage::Format_RGB32);
    quadro.fill(Qt::black);
    QPainter p(&quadro);
    p.drawImage(QPoint((alvo.width() - s.width()) / 2, (alvo.height() - s.height()) / 2), s);
    // The painter has to finish before the image is read for the pixmap.
    p.end();
    previa_->setPixmap(QPixmap::fromImage(quadro));
  } else {
    previa_->setPixmap({});
    const QString n = nome_->text().trimmed();
    previa_->setText((n.isEmpty() ? QStringLiteral("Nome da Propaganda") : n) +
                     QStringLiteral("\nSelecione uma imagem para visualizar"));
  }
}

// Anything but the exact text AJUSTAR becomes PREENCHER, so modo_ holds one of the two after this.
void CadastroPropagandaDialog::definirModo(const QString& modo) {
  modo_ = modo == QLatin1String("AJUSTAR") ? QStringLiteral("AJUSTAR") : QStringLiteral("PREENCHER");
  atualizarPrevia();
}

void CadastroPropagandaDialog::escolherImagem() {
  std::optional<QString> arquivo;
  if (deps_.escolherImagem) {
    arquivo = deps_.escolherImagem();
  } else {
    arquivo = SeletorArquivos::escolherArquivo(QStringLiteral("Selecionar imagem"),
                                               QStringLiteral("Imagens (*.jpg *.jpeg *.png *.webp)"));
  }
  if (!arquivo || arquivo->isEmpty()) return;
  try {
    // imagem_ takes the new path only if the call returns. When it throws, the earlier path, its
    // label and the preview stay. This runs when the file is chosen, not when the campaign is
    // saved.
    imagem_ = TelaDescansoService::salvarImagemLocal(*arquivo);
    imagemRotulo_->setText(QStringLiteral("Trocar imagem selecionada: ") + QFileInfo(*arquivo).fileName());
  } catch (const std::exception& e) {
    // a file that is not a picture is said so, not kept as a path the counter cannot draw
    AppToast::error(this, QString::fromUtf8(e.what()));
    return;
  }
  atualizarPrevia();
}

// Shows the form as it stands, without the checks of salvar. The period runs from now for seven
// days (7 * 86400 = 604800 seconds) and not from the date fields.
void CadastroPropagandaDialog::abrirPrevia() {
  CampanhaPropagandaModel c;
  c.id = QStringLiteral("previa");
  c.empresaId = empresaId_;
  c.nomeCampanha = nome_->text().trimmed();
  c.descricao = descricao_->text().trimmed();
  c.imagemPathLocal = TelaDescansoService::resolverImagem(imagem_);
  c.modoAjuste = modo_;
  c.dataInicio = QDateTime::currentDateTimeUtc();
  c.dataTermino = c.dataInicio.addSecs(604800);
  TelaDescansoPreviewDialog::exibir(this, c, std::nullopt, {});
}

// Returns true only when the campaign was stored. The checks come before salvando_ is set, so an
// early return leaves it false; after that, success and a caught error both reset it.
bool CadastroPropagandaDialog::salvar() {
  if (salvando_) return false;
  const QString nome = nome_->text().trimmed();
  if (nome.isEmpty()) {
    nomeErro_->setText(QStringLiteral("Nome é obrigatório"));
    return false;
  }
  const QStringList filiais = marcados(filiaisLista_);
  const QStringList terminais = marcados(terminaisLista_);
  // An empty selection would be stored as [], which escolhidosDe reads as everything. With no
  // options to tick, empty is accepted and escopo stores the word for all.
  if (filiais.isEmpty() && !deps_.filiais.isEmpty()) {
    AppToast::warning(this, QStringLiteral("Selecione ao menos uma filial para a campanha."));
    return false;
  }
  if (terminais.isEmpty() && !deps_.terminais.isEmpty()) {
    AppToast::warning(this, QStringLiteral("Selecione ao menos um terminal para a campanha."));
    return false;
  }
  QDateTime ini = inicio_->dateTime();
  QDateTime fim = termino_->dateTime();
  // Drops seconds and milliseconds, which the editors do not show. Start 08:00:45 and end 08:00:10
  // both become 08:00 and pass; only an earlier minute is refused.
  ini.setTime(QTime(ini.time().hour(), ini.time().minute()));
  fim.setTime(QTime(fim.time().hour(), fim.time().minute()));
  if (fim < ini) {
    AppToast::warning(this, QStringLiteral("A data/hora de término deve ser posterior ao início."));
    return false;
  }
  salvando_ = true;
  // An edit starts from a copy, so the id and whatever the form does not show are carried over.
  CampanhaPropagandaModel c = original_ ? *original_ : CampanhaPropagandaModel{};
  const QDateTime agora = (deps_.relogio ? *deps_.relogio : Clock::system()).now().toUTC();
  if (!original_) {
    c.id = UuidUtil::v7();
    c.criadoEm = agora;
  } else {
    // an edit keeps its creation and counts a version
    c.versao = original_->versao + 1;
  }
  c.empresaId = empresaId_;
  c.nomeCampanha = nome;
  c.descricao = descricao_->text().trimmed();
  c.imagemPathLocal = imagem_;
  c.dataInicio = ini.toUTC();
  c.dataTermino = fim.toUTC();
  bool ok = false;
  // Text that is not a whole number falls back to the default: "12" gives 12, while "abc" or an
  // empty field gives 8. The order below does the same with 1.
  const int t = tempo_->text().trimmed().toInt(&ok);
  c.tempoTelaSegundos = ok ? t : 8;
  const int o = ordem_->text().trimmed().toInt(&ok);
  c.ordemExibicao = ok ? o : 1;
  c.prioridade = prioridade_->currentData().toInt();
  c.ativo = ativo_->isChecked();
  c.modoAjuste = modo_;
  c.filiaisEscopo = escopo(filiais, deps_.filiais, QStringLiteral("TODAS"));
  c.terminaisEscopo = escopo(terminais, deps_.terminais, QStringLiteral("TODOS"));
  c.atualizadoEm = agora;
  try {
    TelaDescansoService::instance().salvarCampanha(*deps_.database, c);
  } catch (const std::exception& e) {
    salvando_ = false;
    AppToast::error(this, QStringLiteral("Erro ao salvar propaganda: ") + QString::fromUtf8(e.what()));
    return false;
  }
  salvando_ = false;
  // Called only after a successful write, and before accept closes the dialog, so the listener
  // runs while the dialog still exists.
  if (deps_.onSalvo) deps_.onSalvo();
  accept();
  return true;
}
