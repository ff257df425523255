#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "models/compra_configuracao_model.h"
#include "screens/compras/compras_dependencias.h"

class AppTextField;
class QSlider;
class QVBoxLayout;

// The purchase parameters (coverage targets, sales weights, decision rules, conference and
// NF-e matching) and the purchase payment terms offered when orders are issued.
class CompraConfiguracoesScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CompraConfiguracoesScreen)

 public:
  explicit CompraConfiguracoesScreen(ComprasDependencias deps = {}, QWidget* parent = nullptr);
  ~CompraConfiguracoesScreen() override;

  // The record "Salvar Parâmetros" would store, or the reason it is refused.
  struct Leitura {
    CompraConfiguracaoModel registro;
    QString erro;
  };
  Leitura ler() const;
  const CompraConfiguracaoModel& estado() const { return e_; }
  AppTextField* campo(const QString& nome) const { return campos_.value(nome); }
  const QStringList& condicoes() const { return condicoes_; }
  bool salvando() const { return salvando_; }
  void setCompararPedido(int valor);
  void setModoConferencia(const QString& modo);
  void salvar();
  void carregarCondicoes();
  QWidget* gerenciarCondicoes();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void construir();

  ComprasDependencias deps_;
  bool resolvido_ = false;
  CompraConfiguracaoModel e_;
  QStringList condicoes_;
  bool salvando_ = false;
  QVBoxLayout* raiz_ = nullptr;
  QPointer<QWidget> pagina_;
  QHash<QString, AppTextField*> campos_;
};
