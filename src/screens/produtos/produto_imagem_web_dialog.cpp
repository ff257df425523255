/*
 * Shows a dialog that searches the web for product pictures and hands the chosen result to the
 * caller's callback. A search runs in the background, fills the result list and the grid in the
 * same order, then starts the thumbnail downloads that set icons on the rows. Scrolling near the
 * bottom appends further pages, and confirming reads the result at the selected row, so row i must
 * stay the same picture as result i. A generation number, raised by each new search, lets late
 * answers from an earlier one be dropped.
 */
#include "screens/produtos/produto_imagem_web_dialog.h"
#include "core/widgets/rotulos_texto_simples.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "core/utils/run_in_background.h"
#include "widgets/button/app_button.h"

// Builds the widgets and options apart from the dialog, because the AppDialog base constructor
// needs them as arguments before the dialog's own members exist.
struct ProdutoImagemWebDialog::Partes {
  QWidget* conteudo = nullptr;
  QLineEdit* busca = nullptr;
  AppButton* buscar = nullptr;
  QLabel* contagem = nullptr;
  QLabel* estado = nullptr;
  QListWidget* grade = nullptr;
  QLabel* maisLabel = nullptr;
  AppButton* cancelar = nullptr;
  AppButton* selecionar = nullptr;
  AppDialog::Options opcoes;

  explicit Partes(const Entrada& entrada) {
    conteudo = new QWidget;
    auto* v = new QVBoxLayout(conteudo);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    auto* linha = new QHBoxLayout;
    busca = new QLineEdit(entrada.termo);
    busca->setObjectName(QStringLiteral("buscaImagemWeb"));
    busca->setPlaceholderText(QStringLiteral("Digite o nome do produto ou código de barras (ex: Arroz Realengo)..."));
    busca->setMinimumHeight(38);
    linha->addWidget(busca, 1);
    // The handlers start empty here and on the two action buttons, as there is no dialog to call
    // yet; the dialog's constructor installs the real ones.
    buscar = AppButton::primary(QStringLiteral("Buscar"), [] {});
    buscar->setObjectName(QStringLiteral("botaoBuscarImagens"));
    linha->addWidget(buscar);
    v->addLayout(linha);
    contagem = new QLabel;
    contagem->setObjectName(QStringLiteral("contagemImagens"));
    contagem->setStyleSheet(QStringLiteral("color:#64748B; font-size:12px;"));
    v->addWidget(contagem);
    estado = new QLabel;
    estado->setObjectName(QStringLiteral("estadoImagens"));
    estado->setAlignment(Qt::AlignCenter);
    estado->setWordWrap(true);
    estado->setStyleSheet(QStringLiteral("color:#475569; padding:40px;"));
    v->addWidget(estado);
    grade = new QListWidget;
    grade->setObjectName(QStringLiteral("gradeImagens"));
    grade->setViewMode(QListView::IconMode);
    grade->setIconSize(QSize(150, 150));
    grade->setGridSize(QSize(176, 200));
    grade->setResizeMode(QListView::Adjust);
    grade->setMovement(QListView::Static);
    grade->setSpacing(7);
    grade->setWordWrap(false);
    grade->setMinimumHeight(360);
    v->addWidget(grade, 1);
    maisLabel = new QLabel(QStringLiteral("Carregando mais imagens..."));
    maisLabel->setStyleSheet(QStringLiteral("color:#64748B;"));
    maisLabel->hide();
    v->addWidget(maisLabel);
    auto* nota = new QLabel(QStringLiteral("Imagens públicas da web"));
    nota->setStyleSheet(QStringLiteral("color:#94A3B8; font-size:11px;"));
    v->addWidget(nota);
    cancelar = AppButton::secondary(QStringLiteral("Cancelar"), [] {});
    selecionar = AppButton::primary(QStringLiteral("Selecionar Imagem"), [] {});
    selecionar->setObjectName(QStringLiteral("botaoSelecionarImagem"));
    opcoes.maxWidth = 880;
    opcoes.subtitle = QStringLiteral("Pesquise pelo nome ou código de barras — role para carregar mais fotos");
    opcoes.actions = {cancelar, selecionar};
  }
};

// The entry is copied, not moved: argument evaluation order is unspecified, so a move could empty
// it before Partes reads the search term.
ProdutoImagemWebDialog::ProdutoImagemWebDialog(QWidget* context, Entrada entrada)
    : ProdutoImagemWebDialog(context, entrada, new Partes(entrada)) {}

ProdutoImagemWebDialog::ProdutoImagemWebDialog(QWidget* context, Entrada entrada, Partes* partes)
    : AppDialog(context, QStringLiteral("Buscar Imagem do Produto"), partes->conteudo, partes->opcoes),
      entrada_(std::move(entrada)),
      p_(partes) {
  setObjectName(QStringLiteral("dialogoImagemWeb"));
  QPointer<ProdutoImagemWebDialog> self(this);
  p_->cancelar->setOnPressed([self] {
    if (self) self->reject();
  });
  p_->selecionar->setOnPressed([self] {
    if (self) self->confirmar();
  });
  p_->buscar->setOnPressed([self] {
    if (self) self->executarBusca();
  });
  connect(p_->busca, &QLineEdit::returnPressed, this, &ProdutoImagemWebDialog::executarBusca);
  connect(p_->grade, &QListWidget::itemDoubleClicked, this, [self](QListWidgetItem*) {
    if (self) self->confirmar();
  });
  connect(p_->grade, &QListWidget::currentRowChanged, this, [self](int) {
    if (self) self->mostrar();
  });
  connect(p_->grade->verticalScrollBar(), &QScrollBar::valueChanged, this, [self](int valor) {
    if (!self) return;
    QScrollBar* b = self->p_->grade->verticalScrollBar();
    // Loading starts 200 units before the end: with a maximum of 1000, from position 800 on. The
    // buscando_ test has to stay here, since carregarMais() doesn't check for a first page still
    // on its way.
    if (valor >= b->maximum() - 200 && !self->buscando_ && !self->carregandoMais_ && self->temMais_)
      self->carregarMais();
  });
  mostrar();
  // A term supplied by the caller is searched at once, but from the event loop, so the constructor
  // has finished by then. A blank one puts the cursor in the field instead.
  if (!entrada_.termo.trimmed().isEmpty()) {
    QTimer::singleShot(0, this, [self] {
      if (self) self->executarBusca();
    });
  } else {
    p_->busca->setFocus();
  }
}

ProdutoImagemWebDialog::~ProdutoImagemWebDialog() = default;

QLineEdit* ProdutoImagemWebDialog::campoBusca() const { return p_->busca; }
QListWidget* ProdutoImagemWebDialog::grade() const { return p_->grade; }

// Derives button states, texts and visibility from the flags and the result list, so it has to be
// called again after these change.
void ProdutoImagemWebDialog::mostrar() {
  p_->buscar->setEnabled(!buscando_);
  // The current row is -1 when nothing is selected, and the upper bound covers moments when grid
  // and list differ in length, such as while a search is clearing them.
  p_->selecionar->setEnabled(p_->grade->currentRow() >= 0 && p_->grade->currentRow() < resultados_.size());
  p_->contagem->setText(!buscando_ && !resultados_.isEmpty()
                            ? QStringLiteral("%1 imagens carregadas — role para ver mais ou duplo clique para escolher")
                                  .arg(resultados_.size())
                            : QString());
  if (buscando_)
    p_->estado->setText(QStringLiteral("Buscando fotos na internet..."));
  else
    rico(p_->estado)
        ->setText(QStringLiteral("<b>Nenhuma imagem encontrada</b><br>Tente pesquisar por outro termo ou "
                                 "descrição."));
  p_->estado->setVisible(buscando_ || resultados_.isEmpty());
  p_->grade->setVisible(!buscando_ && !resultados_.isEmpty());
  p_->maisLabel->setVisible(carregandoMais_);
}

// Starts over from page 1. A blank term returns before touching anything, so the pictures already
// shown remain.
void ProdutoImagemWebDialog::executarBusca() {
  const QString termo = p_->busca->text().trimmed();
  if (termo.isEmpty() || !entrada_.buscar) return;
  buscando_ = true;
  // Reset here because a page load still running belongs to the old generation: its callback
  // returns early and would never clear the flag, which would block further loading.
  carregandoMais_ = false;
  temMais_ = true;
  pagina_ = 1;
  // If Enter is pressed again during search 1, the counter becomes 2; the answer to search 1 is
  // then discarded and the dialog keeps waiting for search 2.
  const int geracao = ++geracao_;
  p_->grade->clear();
  resultados_.clear();
  mostrar();
  auto buscar = entrada_.buscar;
  QPointer<ProdutoImagemWebDialog> self(this);
  runInBackground<QList<ImageSearchResult>>(
      this, [buscar, termo] { return buscar(termo, 1); },
      [self, geracao](QList<ImageSearchResult> r, std::exception_ptr) {
        if (!self || geracao != self->geracao_) return;
        self->buscando_ = false;
        // The list is stored before the rows are added, because selecting row 0 triggers
        // mostrar(), which checks the row against this list.
        self->resultados_ = r;
        for (const ImageSearchResult& x : r)
          self->p_->grade->addItem(
              new QListWidgetItem(x.title.trimmed().isEmpty() ? QStringLiteral("Produto") : x.title));
        if (!r.isEmpty()) self->p_->grade->setCurrentRow(0);
        self->mostrar();
        self->carregarMiniaturas(0);
      });
}

// Appends the next page to the current results. The generation is read but not raised, so
// thumbnails still downloading for earlier rows remain valid.
void ProdutoImagemWebDialog::carregarMais() {
  const QString termo = p_->busca->text().trimmed();
  if (termo.isEmpty() || carregandoMais_ || !temMais_ || !entrada_.buscar) return;
  carregandoMais_ = true;
  // The first search leaves the page at 1, so the first call here asks for page 2.
  const int pagina = ++pagina_;
  const int geracao = geracao_;
  mostrar();
  auto buscar = entrada_.buscar;
  QPointer<ProdutoImagemWebDialog> self(this);
  runInBackground<QList<ImageSearchResult>>(
      this, [buscar, termo, pagina] { return buscar(termo, pagina); },
      [self, geracao](QList<ImageSearchResult> r, std::exception_ptr) {
        if (!self || geracao != self->geracao_) return;
        self->carregandoMais_ = false;
        // An empty page marks the end, and scrolling asks for no more until a new search sets
        // temMais_ again.
        if (r.isEmpty()) {
          self->temMais_ = false;
        } else {
          // Taken before appending, so that only new rows get thumbnails. With 20 results loaded
          // and a page of 20 containing 3 repeats, rows 20 to 36 are fetched.
          const int desde = static_cast<int>(self->resultados_.size());
          for (const ImageSearchResult& x : r) {
            bool repetida = false;
            // The comparison runs against the growing list, so a URL repeated within the same page
            // is skipped too. A skipped result adds no row either, which keeps both indexes
            // aligned.
            for (const ImageSearchResult& y : self->resultados_) repetida = repetida || y.url == x.url;
            if (repetida) continue;
            self->resultados_.append(x);
            self->p_->grade->addItem(
                new QListWidgetItem(x.title.trimmed().isEmpty() ? QStringLiteral("Produto") : x.title));
          }
          self->carregarMiniaturas(desde);
        }
        self->mostrar();
      });
}

// Starts one background job per result from the given index to the end; icons appear in whatever
// order the downloads finish.
void ProdutoImagemWebDialog::carregarMiniaturas(int desde) {
  if (!entrada_.baixar) return;
  QPointer<ProdutoImagemWebDialog> self(this);
  const int geracao = geracao_;
  for (int i = desde; i < resultados_.size(); ++i) {
    const ImageSearchResult r = resultados_.at(i);
    // The full picture serves as fallback only when there is a separate thumbnail address;
    // otherwise it would repeat the same address.
    const QString reserva = r.thumbnailUrl && *r.thumbnailUrl != r.url ? r.url : QString();
    auto baixar = entrada_.baixar;
    runInBackground<QImage>(
        this,
        [baixar, r, reserva] {
          const auto bytes = baixar(r.previewUrl(), reserva);
          QImage img;
          if (bytes) img.loadFromData(*bytes);
          // Decoding and scaling stay in the worker with QImage; the QPixmap is made in the
          // callback because it belongs to the GUI thread. A 600x400 picture becomes 150x100, and
          // smaller ones are enlarged to fit.
          return img.isNull() ? QImage() : img.scaled(150, 150, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        },
        [self, i, geracao](QImage img, std::exception_ptr) {
          // Within one generation rows are only appended, so i still points to the picture it was
          // started for.
          if (!self || geracao != self->geracao_ || i >= self->p_->grade->count()) return;
          // A failed download or undecodable data leaves the row with its title alone, and it can
          // still be chosen.
          if (!img.isNull()) self->p_->grade->item(i)->setIcon(QIcon(QPixmap::fromImage(img)));
        });
  }
}

// Serves both the button and a double click. Without a valid row it does nothing and the dialog
// stays open.
void ProdutoImagemWebDialog::confirmar() {
  const int i = p_->grade->currentRow();
  if (i < 0 || i >= resultados_.size()) return;
  // The result and the callback are copied before accept(), so nothing after it reads the dialog,
  // even if closing destroys it. The callback therefore runs once the dialog has been accepted and
  // can open another screen.
  const ImageSearchResult escolha = resultados_.at(i);
  auto onEscolhida = entrada_.onEscolhida;
  accept();
  if (onEscolhida) onEscolhida(escolha);
}
