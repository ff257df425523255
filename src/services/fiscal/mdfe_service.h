#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "models/mdfe_model.h"

class Database;
class OutboxPort;
class MdfeTransmissionService;

// What the emission form gives for a manifest recorded here.
struct MdfeProprioDados {
  QStringList chavesNfe;
  QString condutorCpf;
  QString condutorNome;
  QString emitenteCnpj;
  QString emitenteNome;
  double pesoBrutoKg = 0;
  std::optional<QString> municipioCarregamentoIbge;
  std::optional<QString> municipioCarregamentoNome;
  QString municipioDescarregamentoNome;
  std::optional<QString> municipioDescarregamentoIbge;
  QString placa;
  std::optional<QString> rntrc;
  std::optional<QString> renavam;
  std::optional<QString> veiculoId;    // the registered vehicle the plate is of
  std::optional<QString> motoristaId;  // the registered driver the CPF is of
  QString ufCarregamento = QStringLiteral("SP");
  QString ufDescarregamento = QStringLiteral("SP");
  QString ufVeiculo = QStringLiteral("SP");
  QStringList ufsPercurso;
  qint64 valorTotalCargaCentavos = 0;
};

// The manifests the MDF-e screen shows, kept in a list that outlives the screen (position 0 first),
// and the operations on them: import of a carrier's file, a manifest recorded here (numbered from
// the model-58 series; this program records manifests, it does not emit them), removal, closing
// and cancellation. Blocking operations are for a worker thread; the list is guarded.
class MdfeService {
 public:
  struct Dependencias {
    std::shared_ptr<Database> database;              // none: the process-wide one
    OutboxPort* outbox = nullptr;                    // none: the synchronisation's
    MdfeTransmissionService* transmissao = nullptr;  // none: the process-wide one
  };
  explicit MdfeService(Dependencias dependencias);
  static MdfeService& instance();

  QList<MdfeModel> manifestos() const;
  // Blocking. Replaces the list with the stored manifests.
  QList<MdfeModel> listarManifestos();
  // An MDF-e file (the manifest, or the distribution file with its protMDFe). Throws with
  // "Tag <infMDFe> não encontrada no arquivo XML." when there is none.
  static MdfeModel parseXml(const QString& xml);
  // Blocking: reads the file, stores it (a key already stored keeps its row; a closed or
  // cancelled one is not brought back to authorised) and lists it. Returns the stored record.
  MdfeModel importarXml(const QString& xml);
  // Blocking: the next number of the model-58 series, a new key, stored and listed, status
  // "EM_DIGITACAO". Returns the stored record.
  MdfeModel criarMdfeProprio(const MdfeProprioDados& dados);
  void adicionarOuAtualizar(const MdfeModel& mdfe);
  // Blocking: marked removed in the store, then out of the list; false when the store failed.
  // One the authority holds (authorised, closed) is refused with an AppException: it ends
  // only by its event.
  bool remover(const QString& idOuChave);
  // Blocking; throws "Certificado digital não configurado." without a certificate. The
  // result's message says why it was not accepted.
  struct Resultado {
    bool sucesso = false;
    QString mensagem;
  };
  Resultado encerrarMdfe(const QString& chave, const QString& municipioNome, const QString& uf);
  Resultado cancelarMdfe(const QString& chave);

 private:
  std::shared_ptr<Database> database() const;
  OutboxPort* outbox() const;
  MdfeTransmissionService& transmissao() const;
  Dependencias deps_;
  mutable QMutex mutex_;
  QList<MdfeModel> lista_;
};
