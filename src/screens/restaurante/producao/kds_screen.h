#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

#include "models/restaurante/restaurante_models.h"

class Clock;
class QGridLayout;
class QLabel;
class QTimer;
class QVBoxLayout;
class RestauranteRepository;

// The kitchen's production panel: one card per item still to prepare or hand over, by
// sector, with the time since it was ordered; start, ready, deliver and cancel with a reason.
class KdsScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(KdsScreen)

 public:
  struct Dependencias {
    std::shared_ptr<RestauranteRepository> repositorio;  // none: the current company's
    Clock* relogio = nullptr;                            // none: the wall clock
    int intervaloReleituraMs = 5000;                     // how often the panel is read again
  };

  explicit KdsScreen(Dependencias dependencias, QWidget* parent = nullptr);
  ~KdsScreen() override;

  // The alert colour of an item ordered at `criadoEm`: green below 15 whole minutes, amber
  // to 24, red from 25.
  static QColor corAlertaTempo(const QDateTime& criadoEm, const QDateTime& agora);
  static int minutosDecorridos(const QDateTime& criadoEm, const QDateTime& agora);

  const QList<RestaurantePedidoItemModel>& itens() const { return itens_; }
  bool carregando() const { return carregando_; }
  std::optional<SetorProducao> setor() const { return setor_; }
  void escolherSetor(std::optional<SetorProducao> setor);
  void recarregar();

 signals:
  void recarregado();

 private:
  void construirCartoes();
  QWidget* cartao(const RestaurantePedidoItemModel& item);
  void avancar(const RestaurantePedidoItemModel& item);
  void pedirCancelamento(const RestaurantePedidoItemModel& item);
  QDateTime agora() const;

  Dependencias deps_;
  std::shared_ptr<RestauranteRepository> repo_;
  QList<RestaurantePedidoItemModel> itens_;
  std::optional<SetorProducao> setor_;
  bool carregando_ = true;
  bool lendo_ = false;
  bool releitura_ = false;
  QTimer* timer_ = nullptr;
  QLabel* titulo_ = nullptr;
  QWidget* chips_ = nullptr;
  QVBoxLayout* corpo_ = nullptr;
  QWidget* conteudo_ = nullptr;
};
