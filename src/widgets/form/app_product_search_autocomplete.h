#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "models/produto_model.h"

class AppSearchField;
class ProdutoRepository;
class QLabel;
class QLineEdit;
class QListWidget;

// The product picker of forms that add products line by line: suggestions open under the
// box as the user types; a list choice, or Enter on an exact code, hands the product over
// and the box empties itself for the next one.
class AppProductSearchAutocomplete : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppProductSearchAutocomplete)

 public:
  static constexpr int kLimiteCatalogo = 50;
  static constexpr int kIntervaloEntreEscolhasMs = 250;

  struct Options {
    QString hint;
    std::function<void(const ProdutoModel&)> onSelected;
    // The screen's own search; absent: the catalogue's (description, barcode or code).
    std::function<QList<ProdutoModel>(const QString&)> onSearch;
    bool autofocus = false;
    bool enabled = true;
    bool clearAfterSelect = true;
    bool refocusAfterSelect = true;
    QPointer<QWidget> externalFocus;         // gaining the focus passes it on to the box
    QPointer<QLineEdit> externalController;  // emptied whenever the box is
    std::function<void()> onClear;
  };

  explicit AppProductSearchAutocomplete(Options options, const ProdutoRepository* catalogo = nullptr,
                                        QWidget* parent = nullptr);
  ~AppProductSearchAutocomplete() override;

  // Empties the box and the external controller, calls onClear, and may take the focus back.
  void clear(bool refocar = true);
  void requestFocus();

  AppSearchField* box() const { return box_; }
  QLineEdit* input() const;
  // The list under the box (shown while it has suggestions).
  QFrame* overlay() const { return overlay_; }
  QListWidget* lista() const { return lista_; }
  const QList<ProdutoModel>& sugestoes() const { return sugestoes_; }

  // "2" for 2.7 "UN", "2.50" for 2.5 "KG".
  static QString textoEstoque(double estoque, const QString& unidade);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QList<ProdutoModel> pesquisar(const QString& texto) const;
  void aoMudarTexto(const QString& texto);
  void aoConfirmar(const QString& texto);
  void mostrar(const QList<ProdutoModel>& produtos);
  void fecharLista();
  void posicionarLista();
  void moverDestaque(int passo);
  void escolherDestacado();
  void executarSelecao(const ProdutoModel& produto);
  void limparERefocar();
  QWidget* linha(const ProdutoModel& produto);

  Options options_;
  // the catalogue searched when the screen supplies no search: the one given, or the
  // process-wide catalogue opened at the first search
  const ProdutoRepository* catalogo() const;
  const ProdutoRepository* catalogo_;
  mutable std::unique_ptr<ProdutoRepository> catalogoProprio_;
  AppSearchField* box_ = nullptr;
  QPointer<QFrame> overlay_;
  QLabel* cabecalho_ = nullptr;
  QListWidget* lista_ = nullptr;
  QList<ProdutoModel> sugestoes_;
  qint64 ultimaSelecaoMs_ = 0;  // the epoch: the first choice always counts
  bool selecaoFeita_ = false;
  bool buscaSuspensa_ = false;
};
