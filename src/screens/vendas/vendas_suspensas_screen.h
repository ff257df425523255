#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/venda_model.h"
#include "providers/retomada_venda_suspensa.h"

class AppDataTable;
class PDVProvider;
class ProdutoRepository;
class QHBoxLayout;
class QVBoxLayout;

// The held sales of the cash session: figures, search, quick filters, the table and the
// panel of the chosen sale, from which it is resumed into the counter, printed or deleted.
class AppStateRegistry;

class VendasSuspensasScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(VendasSuspensasScreen)

 public:
  using Escolha = EscolhaCarrinhoAtual;

  struct Deps {
    QPointer<PDVProvider> pdv;                            // none: the main layout's
    std::function<const ProdutoRepository*()> produtos;   // none: the main layout's products
    std::function<std::optional<QString>()> caixaAberto;  // none: the main layout's cash session
    std::function<QString()> operador;                    // none: the logged-in user
    QPointer<AppStateRegistry> registro;  // the users a supervisor is read from; none: the main layout's
    // Asks about the cart in progress; none: the three-button dialog.
    std::function<void(std::function<void(std::optional<Escolha>)>)> perguntarCarrinho;
    std::function<void(std::function<void(bool)>)> confirmarExclusao;  // none: the confirmation dialog
    std::function<void()> onNovaVenda;
    std::function<void()> onVoltarPdv;
  };

  explicit VendasSuspensasScreen(Deps deps = {}, QWidget* parent = nullptr);

  void carregar();
  void definirBusca(const QString& texto);
  void definirFiltro(const QString& filtro);
  void selecionar(int linha);
  void retomarVenda(const VendaModel& venda);
  void excluirVenda(const VendaModel& venda);

  const QList<VendaModel>& listadas() const { return listadas_; }
  std::optional<VendaModel> selecaoMostrada() const;
  AppDataTable* tabela() const { return tabela_; }

  static QString iniciais(const std::optional<QString>& nome);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void resolver();
  void redesenhar();
  QWidget* painel();

  Deps deps_;
  bool primeiraCarga_ = false;
  QString busca_;
  QString filtro_ = QStringLiteral("TODOS");
  std::optional<QString> selecionadaId_;
  QList<VendaModel> listadas_;
  AppDataTable* tabela_ = nullptr;
  QVBoxLayout* cartoesBox_ = nullptr;
  QWidget* cartoes_ = nullptr;
  QVBoxLayout* painelBox_ = nullptr;
  QWidget* painelHost_ = nullptr;
  QWidget* painel_ = nullptr;
};
