#pragma once

#include <QString>

#include <functional>
#include <memory>

class QLocalServer;
class TravaExclusiva;

// One running program per data folder: two programs on one file would each keep a cart,
// a draft and a drawer of their own over the same sales. The first start holds a lock on a
// file in the folder (dropped by the system when the program ends, also when it dies) and
// listens for a later start, which asks it to come forward and ends.
class InstanciaUnica {
 public:
  enum class Resultado {
    primeira,            // this process holds the folder
    outraTrazidaFrente,  // another program holds it and was asked to come forward
    outraSemResposta,    // another program holds it and did not answer
  };

  // `aoPedirFrente` runs on this thread when a later start asks this one to come forward.
  InstanciaUnica(const QString& pastaDados, std::function<void()> aoPedirFrente);
  ~InstanciaUnica();
  InstanciaUnica(const InstanciaUnica&) = delete;
  InstanciaUnica& operator=(const InstanciaUnica&) = delete;

  Resultado reservar();
  // Lets the folder go (lock and channel), so that a new start of the program takes it;
  // reservar takes it again.
  void liberar();

  // The one that holds this process's folder, when one does.
  static InstanciaUnica* atual();

  // The name the two programs meet under (derived from the folder).
  static QString nomeCanal(const QString& pastaDados);

 private:
  QString pasta_;
  std::function<void()> aoPedirFrente_;
  std::unique_ptr<TravaExclusiva> trava_;
  std::unique_ptr<QLocalServer> servidor_;
};
