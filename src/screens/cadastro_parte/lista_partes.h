#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

#include "widgets/list/app_data_table.h"

class AppFilterDropdown;
class AppStateHolder;
class ListActionBar;
class QStackedWidget;
class QVBoxLayout;

// The listing a register exports: its columns, rows and totals.
struct ListaPartesExportacao {
  QStringList colunas;
  QList<QStringList> linhas;
  QList<QPair<QString, QString>> totais;
};

// The texts where the customer and the supplier registers differ.
struct ListaPartesTextos {
  QString modulo;  // "Clientes": title and breadcrumb
  QString rotuloNovo;
  QList<QWidget*> acoesExtras;
  QString dicaBusca;
  QString acaoEditar;
  QString iconeVazio, vazio, subtituloVazio;
  QString itemPlural, itemSingular;
  QString direitoNovo, direitoEditar;  // the rights' descriptions
};

// One party register (customers, suppliers): the totals, the status (active/inactive) and
// text filters, the numbered table with its edit action, the listing export and the form in
// the list's place. `Parte` is the record, `Form` its form page; each register gives its
// columns, texts and the hooks where the two differ.
template <class Parte, class Form>
class ListaPartesTela : public QWidget {
 public:
  ~ListaPartesTela() override;

  QList<Parte> filtrados() const;
  void setBusca(const QString& texto);
  void setFiltroStatus(const QString& status);
  bool limparFiltrosVisivel() const;
  void abrirFormulario(const std::optional<Parte>& parte);

  bool mostrandoFormulario() const;
  Form* formulario() const;
  AppDataTable* tabela() const { return table_; }

 protected:
  explicit ListaPartesTela(QWidget* parent);
  // Called once by the register's constructor, when its hooks are in place; `colunas` follow
  // the position column and precede the actions.
  void construir(ListaPartesTextos textos, QList<AppDataColumn> colunas);
  void showEvent(QShowEvent* event) override;
  void atualizar();
  // The first frame: the holders are taken and watched, the records loaded.
  void resolver();

  virtual void resolverDependencias() = 0;
  virtual AppStateHolder* provedor() const = 0;
  // The first load, the list's refresh and the next page.
  virtual void carregar() = 0;
  virtual void recarregar() = 0;
  virtual void carregarMais() = 0;
  virtual QList<Parte> carregados() const = 0;
  virtual bool passaBusca(const Parte& p, const QString& q) const = 0;
  virtual QVariantMap linha(const Parte& p) const = 0;
  // The table's loading, paging and count from the holder.
  virtual void mostrarCarga(AppDataTable* t, int linhas) const = 0;
  virtual void resumir(QVBoxLayout* resumo) const = 0;
  virtual bool verificar(const QString& acao, const QString& descricao) = 0;
  virtual Form* novoFormulario(const std::optional<Parte>& parte, std::function<void()> voltar) = 0;

 public:
  virtual void exportar() = 0;

 private:
  void fecharFormulario();

  ListaPartesTextos textos_;
  bool resolvido_ = false;
  QString busca_;
  QString filtroStatus_ = QStringLiteral("TODOS");
  QStackedWidget* pilha_ = nullptr;
  QWidget* lista_ = nullptr;
  QVBoxLayout* resumo_ = nullptr;
  AppDataTable* table_ = nullptr;
  ListActionBar* barra_ = nullptr;
  AppFilterDropdown* status_ = nullptr;
  QPointer<Form> form_;
  QList<Parte> mostrados_;
};

namespace ListaPartes {

AppDataColumn coluna(const QString& rotulo, int flex, std::optional<double> largura, Qt::Alignment a,
                     const QString& chave);
// "—" for an empty text.
QString traco(const QString& t);
// "City/UF", "—" without a city.
QString cidadeUf(const std::optional<QString>& cidade, const std::optional<QString>& uf);

}  // namespace ListaPartes
