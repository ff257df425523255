/*
 * Builds the widgets of a report page and moves data into them. A page sets up its frame with
 * `iniciar` and its three-state body with `corpo`; each redraw then asks `prepararConteudo`
 * whether to draw, and a true answer means the emptied layout is ready for `adicionarTabela`. The
 * drop-downs pass a choice to the page through callbacks, while changes made by the code itself,
 * in `definirPeriodo` and `carregarCategorias`, are kept silent. Work put off to the event loop or
 * a worker holds guarded pointers, because the page may be closed before it ends.
 */
#include "screens/relatorios/pagina_relatorio_kit.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "core/navigation/app_screen_shortcuts.h"
#include "core/utils/currency_formatter.h"
#include "core/widgets/app_loading_indicator.h"
#include "repositories/categoria_repository.h"
#include "repositories/outbox_port.h"
#include "screens/relatorios/periodo_analise.h"
#include "widgets/button/app_button.h"
#include "widgets/page/app_page_header.h"

QList<CategoriaModel> PaginaRelatorio::categoriasDoCadastro() {
  // A local static is built once, even when first reached from several threads, which matters
  // because the reader given to `carregarCategorias` runs on a worker. It also outlives the
  // temporary repository that is handed a reference to it.
  static OutboxNulo nulo;
  return CategoriaRepository(nulo).getAll();
}

QVBoxLayout* PaginaRelatorio::iniciar(QWidget* tela, const QString& nome, const QString& titulo,
                                      const QString& subtitulo, std::function<void()> exportar,
                                      std::function<void()> recarregar) {
  tela->setObjectName(nome);
  // The `#nome` selector ties the background to this one widget; a bare rule would cascade to its
  // children.
  tela->setStyleSheet(QLatin1Char('#') + nome + QStringLiteral("{background:#F1F5F9;}"));
  // Installs itself as the layout of `tela`, so `tela` must not have one yet: Qt refuses a second
  // layout on the same widget.
  auto* raiz = new QVBoxLayout(tela);
  raiz->setContentsMargins(0, 0, 0, 0);
  raiz->setSpacing(0);
  AppPageHeader::Options h;
  h.title = titulo;
  h.subtitle = subtitulo;
  h.onExport = std::move(exportar);
  auto* botao = AppButton::secondary(QStringLiteral("Recarregar"), std::move(recarregar));
  botao->setIconName(QStringLiteral("refresh"));
  botao->setShortcutLabel(QStringLiteral("F5"));
  h.extraActions = {botao};
  raiz->addWidget(new AppPageHeader(h, tela));
  return raiz;
}

PaginaRelatorio::Corpo PaginaRelatorio::corpo(const QString& carregando, const QString& vazio, const QString& nomeVazio,
                                              const QString& nomeConteudo) {
  Corpo c;
  c.pilha = new QStackedWidget;
  // The order of the three `addWidget` calls fixes the page numbers `prepararConteudo` switches
  // to: 0 loading, 1 empty, 2 content.
  c.pilha->addWidget(new AppLoadingIndicator(carregando, 32));
  auto* semDados = new QLabel(vazio);
  semDados->setStyleSheet(QStringLiteral("color:#64748B;font-size:14px;"));
  semDados->setWordWrap(true);
  semDados->setObjectName(nomeVazio);
  semDados->setAlignment(Qt::AlignCenter);
  c.pilha->addWidget(semDados);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  c.conteudo = new QWidget;
  c.conteudo->setObjectName(nomeConteudo);
  c.conteudo->setStyleSheet(QLatin1Char('#') + nomeConteudo + QStringLiteral("{background:#F1F5F9;}"));
  c.layout = new QVBoxLayout(c.conteudo);
  c.layout->setContentsMargins(20, 12, 20, 20);
  c.layout->setSpacing(14);
  scroll->setWidget(c.conteudo);
  c.pilha->addWidget(scroll);
  return c;
}

void PaginaRelatorio::atalhos(QWidget* tela, QLineEdit* busca, std::function<void()> recarregar,
                              std::function<void()> exportar) {
  AppScreenShortcutActions a;
  a.searchFocus = busca;
  a.onRefresh = std::move(recarregar);
  a.onExport = std::move(exportar);
  new AppScreenShortcuts(tela, a);
}

namespace {

// A filter box at least `largura` wide and as wide as its longest option, measured with the
// sheet's padding ("Maior Faturamento (R$)" was cut at a fixed 180).
QComboBox* larguraDosTextos(QComboBox* combo, int largura) {
  // With this policy the size hint follows the items, also those added later, and the fixed size
  // policy makes a layout use that hint. With `largura` 160, a hint of 210 gives 210 and a hint of
  // 120 gives 160.
  combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  combo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  combo->setMinimumWidth(largura);
  return combo;
}

}  // namespace

QComboBox* PaginaRelatorio::comboPeriodo(QWidget* tela, std::function<void(const QString&)> escolher) {
  QList<QPair<QString, QString>> opcoes;
  // The presets come as (key, label) and `comboOpcoes` takes (label, key), so each pair is turned
  // round: ("HOJE", "Hoje") becomes ("Hoje", "HOJE").
  for (const auto& [chave, rotulo] : PeriodosRelatorio::opcoes()) opcoes.append({rotulo, chave});
  return comboOpcoes(tela, 160, opcoes, std::move(escolher));
}

QComboBox* PaginaRelatorio::comboOpcoes(QWidget* tela, int largura, const QList<QPair<QString, QString>>& opcoes,
                                        std::function<void(const QString&)> escolher) {
  auto* combo = larguraDosTextos(new QComboBox, largura);
  for (const auto& [rotulo, chave] : opcoes) combo->addItem(rotulo, chave);
  // `activated` fires on a user's choice, also of the entry already selected, and not on
  // `setCurrentIndex`, so setting the preset from code does not call `escolher`. `tela` as context
  // ends the connection when the page is destroyed.
  QObject::connect(combo, qOverload<int>(&QComboBox::activated), tela,
                   [combo, escolher](int i) { escolher(combo->itemData(i).toString()); });
  return combo;
}

QLineEdit* PaginaRelatorio::campoBusca(const QString& nome, const QString& dica) {
  auto* campo = new QLineEdit;
  campo->setObjectName(nome);
  campo->setPlaceholderText(dica);
  campo->setFixedWidth(260);
  return campo;
}

QComboBox* PaginaRelatorio::comboCategorias(QWidget* tela,
                                            std::function<void(const std::optional<QString>&)> escolher) {
  auto* combo = larguraDosTextos(new QComboBox, 180);
  // The null data marks "no filter"; the handler below turns it into `nullopt`, while a category
  // passes its id.
  combo->addItem(QStringLiteral("Todas as Categorias"), QVariant());
  QObject::connect(combo, qOverload<int>(&QComboBox::activated), tela, [combo, escolher](int i) {
    const QVariant v = combo->itemData(i);
    escolher(v.isNull() ? std::nullopt : std::optional<QString>(v.toString()));
  });
  return combo;
}

void PaginaRelatorio::carregarCategorias(QWidget* tela, std::function<QList<CategoriaModel>()> ler, QComboBox* combo,
                                         std::function<void()> carregar,
                                         std::function<void(const QList<CategoriaModel>&)> lidas) {
  QPointer<QWidget> self(tela);
  QPointer<QComboBox> alvo(combo);
  // A zero timer waits for the next turn of the event loop, and `tela` as context drops the call
  // if the page goes first.
  QTimer::singleShot(0, tela, [self, alvo, ler, carregar, lidas] {
    if (!self) return;
    runInBackground<QList<CategoriaModel>>(
        self, [ler] { return ler(); },
        [self, alvo, lidas](QList<CategoriaModel> lista, std::exception_ptr erro) {
          // A failed read leaves the drop-down with the entries it had, and `lidas` is not called.
          if (!self || !alvo || erro) return;
          if (lidas) lidas(lista);
          const QSignalBlocker b(alvo);
          // Entries are appended without clearing, so a second run on the same drop-down would
          // list the categories twice.
          for (const auto& c : lista) alvo->addItem(c.nome, c.id);
        });
    carregar();
  });
}

void PaginaRelatorio::definirPeriodo(const QString& chave, const QDate& hoje, QDateTime& inicio, QDateTime& fim,
                                     QComboBox* combo) {
  // CUSTOM gives no bounds, so dates picked by hand stay in `inicio` and `fim`.
  if (const auto l = PeriodosRelatorio::limites(chave, hoje)) {
    inicio = l->first;
    fim = l->second;
  }
  if (!combo) return;
  const QSignalBlocker b(combo);
  // A key missing from the drop-down makes `findData` answer -1, which clears the selection.
  combo->setCurrentIndex(combo->findData(chave));
}

bool PaginaRelatorio::prepararConteudo(const Corpo& c, bool carregando, bool vazio) {
  if (carregando) {
    c.pilha->setCurrentIndex(0);
    return false;
  }
  if (vazio) {
    c.pilha->setCurrentIndex(1);
    return false;
  }
  c.pilha->setCurrentIndex(2);
  // Empties the layout from the front until `takeAt` answers null. `deleteLater` keeps an old
  // widget alive until control is back in the event loop, so a redraw started by its own signal
  // does not destroy it in mid-call. Widgets inside a nested layout would not be reached: add them
  // directly or within a parent widget.
  while (QLayoutItem* it = c.layout->takeAt(0)) {
    if (it->widget()) it->widget()->deleteLater();
    delete it;
  }
  return true;
}

ColunaRelatorio PaginaRelatorio::coluna(const QString& titulo, int largura, Qt::Alignment a) {
  ColunaRelatorio c;
  c.titulo = titulo;
  c.larguraFixa = largura;
  c.alinhamento = a;
  return c;
}

CelulaRelatorio PaginaRelatorio::celula(const QString& texto, QColor cor, int peso) {
  CelulaRelatorio c;
  c.texto = texto;
  c.cor = cor;
  c.peso = peso;
  return c;
}

TabelaRelatorio* PaginaRelatorio::adicionarTabela(QVBoxLayout* layout, const QString& nome,
                                                  const QList<ColunaRelatorio>& colunas,
                                                  const QList<QList<CelulaRelatorio>>& linhas) {
  auto* cartao = new QFrame;
  cartao->setObjectName(nome);
  cartao->setStyleSheet(QLatin1Char('#') + nome +
                        QStringLiteral("{background:#FFFFFF;border:1px solid #E2E8F0;border-radius:12px;}"));
  auto* tv = new QVBoxLayout(cartao);
  tv->setContentsMargins(1, 1, 1, 1);
  auto* tabela = new TabelaRelatorio(colunas);
  tabela->setLinhas(linhas);
  tv->addWidget(tabela);
  layout->addWidget(cartao);
  // The stretch takes the spare height and keeps the card at the top, so this call belongs last in
  // the layout.
  layout->addStretch(1);
  return tabela;
}

QString PaginaRelatorio::volume(double q) { return CurrencyFormatter::formatQuantity(q); }

void PaginaRelatorio::exportar(QWidget* tela, const std::function<std::optional<ExportService::Listagem>()>& listagem,
                               const std::function<void(QWidget*, const ExportService::Listagem&)>& exportar) {
  try {
    // An empty listing means nothing to export and ends quietly. The `try` covers both building
    // the listing and handing it over.
    if (const auto l = listagem()) exportar(tela, *l);
  } catch (const std::exception& e) {
    AppToast::error(tela, QStringLiteral("Falha ao abrir exportação: ") + QString::fromUtf8(e.what()));
  }
}
