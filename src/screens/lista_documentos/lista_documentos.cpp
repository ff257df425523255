/*
 * Builds the widget tree of a document list from a Pagina and returns the pieces its screen
 * refreshes later. No search or filter state is kept here: the callbacks carry each user action
 * back to the screen, which reloads. The summary box, filter bar and table come first because the
 * page takes them through its options.
 */
#include "screens/lista_documentos/lista_documentos.h"

#include <QVBoxLayout>

namespace ListaDocumentos {

AppDataColumn coluna(const QString& rotulo, int flex, std::optional<double> largura, Qt::Alignment a,
                     const QString& chave) {
  return AppDataColumn::of(rotulo, flex, largura, a, chave);
}

Pecas montar(QWidget* tela, const Pagina& p, std::function<void(const QString&)> aoFiltrar,
             std::function<void(const QString&)> aoBuscar, std::function<void()> aoLimpar,
             std::function<void()> aoRecarregar) {
  Pecas pecas;
  // Installs itself on `tela`, which can hold only one layout, so call this once per widget.
  auto* v = new QVBoxLayout(tela);
  v->setContentsMargins(0, 0, 0, 0);
  AppPageHeader::Options h;
  h.title = p.titulo;
  h.subtitle = p.trilha;
  h.onNew = p.novo;
  h.newLabel = p.rotuloNovo;

  QWidget* resumo = AppListBars::summaryBox(pecas.resumo);

  QList<AppFilterEntry> itens;
  for (const auto& [valor, rotulo] : p.status) itens.append({valor, rotulo});
  // the closed box reads as the "all" entry
  const QString dica = p.status.isEmpty() ? QString() : p.status.first().second;
  // The chosen value travels as text; picking the first entry sends the empty string, which the
  // screen's statusDoValor maps to no filter.
  pecas.status = new AppFilterDropdown(
      {QString(), itens, [aoFiltrar = std::move(aoFiltrar)](const QVariant& valor) { aoFiltrar(valor.toString()); },
       dica});
  if (!p.nomeFiltro.isEmpty()) pecas.status->setObjectName(p.nomeFiltro);
  pecas.barra = AppListBars::filterBar(p.dicaBusca, pecas.status, std::move(aoBuscar), std::move(aoLimpar));

  AppDataTable::Options t;
  t.columns = p.colunas;
  t.emptyIcon = p.iconeVazio;
  t.emptyTitle = p.tituloVazio;
  t.emptySubtitle = p.subtituloVazio;
  if (!p.itemPlural.isEmpty()) t.itemLabel = p.itemPlural;
  if (!p.itemSingular.isEmpty()) t.itemLabelSingular = p.itemSingular;
  t.onRowTap = p.abrir;
  pecas.tabela = new AppDataTable(t);

  AppListPage::Options l;
  l.header = new AppPageHeader(h);
  l.summary = resumo;
  l.actionBar = pecas.barra;
  l.body = pecas.tabela;
  l.onRefresh = std::move(aoRecarregar);
  // Adding the page to the layout makes `tela` its parent, so it is destroyed with the screen.
  v->addWidget(new AppListPage(l));
  return pecas;
}

}  // namespace ListaDocumentos
