#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "core/widgets/app_overlay_dialog.h"
#include "models/produto_model.h"
#include "services/hardware/balanca/balanca_service.h"

class QVBoxLayout;
class UsuarioProvider;

struct BalancaPesoOpcoes {
  UsuarioProvider* usuarios = nullptr;  // who may open the scale settings
  // Opens the scale settings of the terminal and calls back when they close.
  std::function<void(QWidget* context, std::function<void()> fechou)> abrirConfiguracoes;
};

enum class BalancaFluxoEtapa { comunicando = 1, capturando = 2, processando = 3, finalizando = 4 };

// Weighs one product on the checkout scale, prices it and hands the weight to the
// counter, which puts the line into the sale. Closes with the weight once the line was
// added (or its adding had started), with none when cancelled.
class BalancaPesoDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(BalancaPesoDialog)

 public:
  // The counter adds the weighed line and answers whether it did; a non-empty error is a
  // failure that raised instead of answering.
  using Concluir = std::function<void(bool adicionado, const QString& erro)>;
  using AdicionarItem = std::function<void(double pesoKg, Concluir concluir)>;
  using Opcoes = BalancaPesoOpcoes;

  static BalancaPesoDialog* capturar(QWidget* context, AdicionarItem onAdicionarItem, const ProdutoModel& produto,
                                     std::function<void(std::optional<double>)> done, Opcoes opcoes = {});

  BalancaPesoDialog(QWidget* context, AdicionarItem onAdicionarItem, ProdutoModel produto, Opcoes opcoes);
  ~BalancaPesoDialog() override;

  static qint64 precoUnitarioCentavos(const ProdutoModel& produto);
  // Weight times price to the nearest centavo, halves away from zero.
  static qint64 totalCentavos(double pesoKg, qint64 precoUnitarioCentavos);
  static QString nomeExtensoUnidade(const QString& unidade);
  static QString pesoTexto(std::optional<double> pesoKg);

  BalancaFluxoEtapa etapaAtual() const { return etapa_; }
  bool concluido() const { return concluido_; }
  bool itemAdicionado() const { return itemAdicionado_; }
  std::optional<QString> tituloErro() const { return tituloErro_; }
  std::optional<QString> mensagemErro() const { return mensagemErro_; }
  std::optional<QString> causaErro() const { return causaErro_; }
  std::optional<double> pesoCapturado() const { return peso_; }
  qint64 totalCentavosAtual() const { return total_; }
  qint64 precoUnitarioAtual() const { return preco_; }
  bool mostraAbrirConfiguracoes() const;

  void iniciarFluxoPesagem();
  void cancelarEOuFechar();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void erro(const QString& titulo, const QString& mensagem, const QString& causa);
  void aoLer(const BalancaLeituraResultado& leitura, const QString& porta);
  void adicionar();
  void redesenhar();
  QWidget* corpoFluxo();
  QWidget* conteudoEtapa();
  QWidget* conteudoErro();
  QWidget* resumoFinal();
  QWidget* stepper();
  QWidget* cartaoProduto();
  bool vivo() const { return isVisible() && !cancelado_ && !fechado_; }

  AdicionarItem adicionarItem_;
  ProdutoModel produto_;
  Opcoes opcoes_;
  std::function<void(std::optional<double>)> done_;
  QString operacaoId_;
  BalancaFluxoEtapa etapa_ = BalancaFluxoEtapa::comunicando;
  bool concluido_ = false;
  bool cancelado_ = false;
  bool itemAdicionado_ = false;
  bool fechado_ = false;
  quint64 ciclo_ = 0;  // a retry makes the older flow's continuations stale
  std::optional<double> peso_;
  qint64 preco_ = 0;
  qint64 total_ = 0;
  std::optional<QString> tituloErro_;
  std::optional<QString> mensagemErro_;
  std::optional<QString> causaErro_;
  QVBoxLayout* raiz_ = nullptr;
  QWidget* corpo_ = nullptr;
};
