#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;
class SystemUpdateService;

// The page of the running and the offered version: a check runs each time it opens, an
// offer shows its highlights, and the installation follows in a progress dialog.
class AtualizacaoSistemaScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AtualizacaoSistemaScreen)

 public:
  struct Dependencias {
    SystemUpdateService* servico = nullptr;  // default: the process-wide one
    // Whether the point of sale holds a sale; default: the main layout's cart.
    std::function<bool()> temVendaAtiva;
    std::function<void()> onVoltar;
    bool iniciarAutomaticamente = false;
  };
  explicit AtualizacaoSistemaScreen(Dependencias deps, QWidget* parent = nullptr);

  // The two highlights of the flat notes, else up to four structured ones without repeats.
  static QStringList principaisNovidades(const QStringList& notas, const QMap<QString, QStringList>& estruturadas);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void redesenhar();
  void executarConsultaInicial();
  bool isNovaVersaoDisponivel() const;
  void iniciarFluxoAtualizacao();
  void voltar();
  bool vendaAtiva();
  QWidget* painelVersoes(bool nova);

  Dependencias deps_;
  SystemUpdateService* servico_;
  QVBoxLayout* cartao_ = nullptr;
  QString dataInstalacaoTexto_;
  bool falhaConsulta_ = false;
  bool consultaFeita_ = false;
};
