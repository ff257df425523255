#pragma once

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppFormFooter;
class Database;
class QVBoxLayout;

// The restaurant's settings: service channels, tables, kitchen and printers, service fee
// and menu appearance, loaded once when opened and saved on request (Ctrl+S), all keys in one
// transaction read back before the success message.
class RestauranteConfiguracoesScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(RestauranteConfiguracoesScreen)

 public:
  struct Dependencias {
    std::shared_ptr<Database> database;  // none: the process-wide one
    // none: the printers of this computer
    std::function<QStringList()> impressoras;
  };

  explicit RestauranteConfiguracoesScreen(Dependencias dependencias = {}, QWidget* parent = nullptr);

  bool carregando() const { return carregando_; }
  bool salvando() const { return salvando_; }
  // The pairs a save writes now, in the settings' order.
  QList<QPair<QString, QString>> paresParaGravar() const;
  void salvar();

 signals:
  void carregado();
  void salvo(bool sucesso);

 private:
  struct Estado {
    bool utilizarMesas = true;
    bool utilizarComandas = true;
    bool utilizarGarcons = false;
    bool utilizarBalcao = true;
    bool utilizarEntrega = true;
    bool utilizarRetirada = true;
    bool utilizarCozinha = true;
    bool utilizarImpressaoPedidos = true;
    bool separarCozinhaBar = false;
    bool taxaServicoAtiva = true;
    bool exibirImagensProdutos = true;
    bool permitirComplementos = true;
    std::optional<QString> impressoraCozinha;
    std::optional<QString> impressoraBar;
    std::optional<QString> impressoraCaixa;
    QString quantidadeMesas = QStringLiteral("20");
    QString capacidadePadrao = QStringLiteral("4");
    QString percentual = QStringLiteral("10.0");
  };

  void carregar();
  void construir();
  QWidget* linhaChave(const QString& titulo, const QString& explicacao, bool* valor,
                      std::function<void()> depois = {});
  QWidget* seletorImpressora(const QString& rotulo, std::optional<QString>* valor);
  void atualizarVisiveis();

  Dependencias deps_;
  Estado e_;
  QStringList impressoras_;
  bool carregando_ = true;
  bool salvando_ = false;
  QVBoxLayout* raiz_ = nullptr;
  QWidget* pagina_ = nullptr;
  AppFormFooter* rodape_ = nullptr;
  QPointer<QWidget> secaoMesas_;
  QPointer<QWidget> impressoraBar_;
  QPointer<QWidget> campoPercentual_;
};
