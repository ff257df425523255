#pragma once

#include <QString>

#include <memory>

// An exclusive lock on a file that the system itself drops when the process holding it ends,
// however it ends: nothing is written to take it, and nothing is left for the next one to clear.
// Another holder in this same process counts as another holder. The file stays in place.
class TravaExclusiva {
 public:
  enum class Resultado {
    obtida,        // this one holds it (also when it already did)
    ocupada,       // someone else holds it
    indisponivel,  // no lock could be made on that file (read-only folder...): see erro()
  };

  explicit TravaExclusiva(QString caminho);
  ~TravaExclusiva();
  TravaExclusiva(const TravaExclusiva&) = delete;
  TravaExclusiva& operator=(const TravaExclusiva&) = delete;

  Resultado tentar();
  void soltar();
  bool obtida() const;
  QString erro() const { return erro_; }

 private:
  struct Nativa;
  QString caminho_;
  QString erro_;
  std::unique_ptr<Nativa> nativa_;
};
