#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include "core/widgets/app_overlay_dialog.h"
#include "models/produto_importado_item.h"

class AppButton;
class ImportacaoProdutosService;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QVBoxLayout;

// Bulk product import in four steps: a file or pasted text, a preview with validation, the
// import with its progress, and the result. Also saves the two templates.
class ModalImportarProdutosDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ModalImportarProdutosDialog)

 public:
  struct Dependencias {
    ImportacaoProdutosService* servico = nullptr;  // absent: the process-wide one
    QString filialId = QStringLiteral("filial-matriz");
    std::function<void()> aoImportar;  // reloads the product and category holders
  };
  // true after an import ran, false closed before any, none with "Cancelar".
  using AoFechar = std::function<void(std::optional<bool>)>;

  static ModalImportarProdutosDialog* abrir(QWidget* context, Dependencias deps, AoFechar aoFechar = {});
  ModalImportarProdutosDialog(QWidget* context, Dependencias deps, AoFechar aoFechar);

  int etapa() const { return etapa_; }
  bool carregando() const { return carregando_; }
  int modoEntrada() const { return modoEntrada_; }
  const QList<ProdutoImportadoItem>& itens() const { return itens_; }
  const std::optional<ResultadoImportacaoProdutos>& resultado() const { return resultado_; }
  bool atualizarExistentes() const { return atualizarExistentes_; }
  void setAtualizarExistentes(bool v);
  void setModoEntrada(int modo);
  void setTextoColado(const QString& texto);
  const std::optional<QString>& nomeArquivo() const { return nomeArquivo_; }

  void selecionarArquivo();
  void processarTextoColado();
  void baixarModeloCsv();
  void baixarModeloJson();
  void iniciarImportacao();
  void voltar();
  void fecharPeloCabecalho();
  void cancelar();
  void concluir();

  static QString textoEstoque(double estoque, const QString& unidade);

 protected:
  // Esc acts as the header's close button; nothing leaves while the import runs.
  void reject() override;

 private:
  void reconstruir();
  QWidget* construirCabecalho();
  QWidget* construirEtapa1();
  QWidget* construirEtapa2();
  QWidget* construirEtapa3();
  QWidget* construirEtapa4();
  QWidget* construirRodape();
  void lerEmSegundoPlano(std::function<QList<ProdutoImportadoItem>()> leitura, const QString& tituloErro,
                         const QString& prefixoErro);
  void salvarModelo(const QByteArray& bytes, const QString& nome, const QString& filtro, const QString& extensao,
                    const QString& tituloOk, const QString& mensagemOk, const QString& tituloErro,
                    const QString& prefixoErro);
  void atualizarProgresso(int processados, int total);
  void encerrar(std::optional<bool> valor);
  ImportacaoProdutosService& servico() const;

  Dependencias deps_;
  AoFechar aoFechar_;
  int etapa_ = 1;
  int modoEntrada_ = 0;
  QString texto_;
  std::optional<QString> nomeArquivo_;
  QList<ProdutoImportadoItem> itens_;
  bool carregando_ = false;
  bool atualizarExistentes_ = true;
  int processados_ = 0;
  int total_ = 0;
  std::optional<ResultadoImportacaoProdutos> resultado_;
  bool encerrado_ = false;

  QVBoxLayout* raiz_ = nullptr;
  QWidget* conteudo_ = nullptr;
  QPlainTextEdit* caixaTexto_ = nullptr;
  QLabel* rotuloProgresso_ = nullptr;
  QLabel* percentual_ = nullptr;
  QProgressBar* barra_ = nullptr;
};
