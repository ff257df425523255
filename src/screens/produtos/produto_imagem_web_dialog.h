#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "core/widgets/app_dialog.h"
#include "services/produto_publico/image_search_service.h"

class AppButton;
class QLabel;
class QLineEdit;
class QListWidget;

// Searches public pictures on the web by name or barcode, loads more as the grid is
// scrolled, and hands back the one chosen (a double click chooses at once).
class ProdutoImagemWebDialog : public AppDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ProdutoImagemWebDialog)

 public:
  struct Entrada {
    QString termo;  // the description, else the barcode
    std::function<QList<ImageSearchResult>(const QString& termo, int pagina)> buscar;                 // blocking
    std::function<std::optional<QByteArray>(const QString& url, const QString& fallbackUrl)> baixar;  // blocking
    std::function<void(const ImageSearchResult&)> onEscolhida;  // after the dialog closed
  };
  struct Partes;

  ProdutoImagemWebDialog(QWidget* context, Entrada entrada);
  ~ProdutoImagemWebDialog() override;

  void executarBusca();
  void carregarMais();
  void confirmar();
  const QList<ImageSearchResult>& resultados() const { return resultados_; }
  bool buscando() const { return buscando_; }
  QLineEdit* campoBusca() const;
  QListWidget* grade() const;

 private:
  ProdutoImagemWebDialog(QWidget* context, Entrada entrada, Partes* partes);
  void mostrar();
  void carregarMiniaturas(int desde);

  Entrada entrada_;
  std::unique_ptr<Partes> p_;
  QList<ImageSearchResult> resultados_;
  bool buscando_ = false;
  bool carregandoMais_ = false;
  bool temMais_ = true;
  int pagina_ = 1;
  int geracao_ = 0;
};
