#pragma once

#include <QString>

namespace PortasDosDados {
struct Pedido;
struct Passagem;
Passagem passar(const Pedido& pedido);
}  // namespace PortasDosDados

// What the wipe and the copy of the shop's data take: made only by the doors' step
// (PortasDosDados::passar), so a road that skips the step does not compile. It names the door
// passed and whether a registered company was there when it was passed.
class PasseDosDados {
 public:
  const QString& porta() const { return porta_; }
  bool sobreEmpresaRegistrada() const { return sobreEmpresaRegistrada_; }

 private:
  friend PortasDosDados::Passagem PortasDosDados::passar(const PortasDosDados::Pedido& pedido);
  // tests reach the engines beneath the doors through their own peer, defined nowhere in src/
  friend class PasseDosDadosDeTeste;
  PasseDosDados(QString porta, bool sobreEmpresaRegistrada)
      : porta_(std::move(porta)), sobreEmpresaRegistrada_(sobreEmpresaRegistrada) {}

  QString porta_;
  bool sobreEmpresaRegistrada_ = false;
};
