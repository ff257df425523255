#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <optional>

#include "models/movimentacao_estoque_model.h"
#include "models/produto_model.h"
#include "screens/estoque/estoque_dependencias.h"

class AppDataTable;
class AppDialog;
class AppFilterDropdown;
class AppListPage;
class AppOverlayDialog;
class ListActionBar;
class QVBoxLayout;

enum class EstoqueModo { posicaoEstoque, movimentacoes };

// How the main layout opens the screen.
struct EstoqueConfig {
  EstoqueModo modo = EstoqueModo::movimentacoes;
  int abaInicial = 0;  // 1 forces the position
  bool abrirPerdaAoIniciar = false;
  bool abrirInventarioAoIniciar = false;
};

// The store's stock: the position of the loaded products or the movement history, with
// totals, the manual movement, inventory count and loss dialogs, reversal and export.
class EstoqueScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(EstoqueScreen)

 public:
  explicit EstoqueScreen(EstoqueConfig config = {}, EstoqueDependencias deps = {}, QWidget* parent = nullptr);
  ~EstoqueScreen() override;

  EstoqueModo modoEfetivo() const;
  const EstoqueConfig& config() const { return config_; }
  // The start-up loss dialog, asked for after creation (a navigation to the loss entry).
  Q_INVOKABLE void pedirPerdaAoIniciar();

  struct Totais {
    int produtos = 0;
    double unidades = 0;
    int estoqueBaixo = 0;
    int semEstoque = 0;
    qint64 valorCentavos = 0;
    bool valorVisivel = false;  // the profile shows the stock at cost
  };
  Totais totais() const;
  QList<ProdutoModel> produtosFiltrados() const;
  void setBuscaPosicao(const QString& texto);
  void setNivel(const QString& nivel);

  AppDialog* abrirMovimentacaoManual(const std::optional<ProdutoModel>& produto = std::nullopt);
  AppDialog* abrirAcertoInventario(const std::optional<ProdutoModel>& produto = std::nullopt);
  AppDialog* abrirRegistroPerda(bool modoPerda);
  // The store's adjustments waiting for approval, each with its approval.
  AppDialog* abrirAjustesPendentes();
  bool aprovarPendente(const QString& ajusteId);
  // The reversal of a history row (its confirmation, or the refusal popup).
  void confirmarEstorno(int linha);

  struct Exportacao {
    QString arquivo;
    QString titulo;
    QStringList colunas;
    QList<QStringList> linhas;
    QList<QPair<QString, QString>> totais;
  };
  Exportacao exportacao() const;
  void exportar();

  AppDataTable* tabela() const { return table_; }
  // The actions a history row offers: "venda", "estornar" or "bloqueado".
  QString acaoDaLinha(int linha) const;
  bool dialogoInicialAberto() const { return inicialAberto_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Why a stock write answered false (the user's right refused among them), over its dialog.
  void avisarRecusa(QWidget* dialogo);
  void resolver();
  void construir();
  void atualizar();
  void abrirInicial();
  QList<QVariantMap> linhasMovimentacoes() const;
  QList<QVariantMap> linhasPosicao() const;

  EstoqueConfig config_;
  EstoqueDependencias deps_;
  bool resolvido_ = false;
  bool inicialAberto_ = false;
  QString buscaPosicao_;
  QString nivel_ = QStringLiteral("TODOS");
  AppListPage* page_ = nullptr;
  QVBoxLayout* resumo_ = nullptr;
  AppDataTable* table_ = nullptr;
  ListActionBar* barra_ = nullptr;
  AppFilterDropdown* filtro_ = nullptr;
  QList<ProdutoModel> mostrados_;
  QHash<QString, QString> acoes_;  // movement id -> venda / estornar / bloqueado
  QString chaveAcoes_;
};
