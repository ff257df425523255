#pragma once

#include <QString>

#include <optional>

#include "models/empresa_model.h"
#include "models/nfse_dps_model.h"
#include "models/nfse_model.h"

class AppOverlayDialog;
class QWidget;

// One service invoice in a modal: summary, fiscal history and XML of its DPS and NFS-e,
// found from whichever of them (or the work order) it is given.
class NfseDetalhesModal {
 public:
  struct Opcoes {
    std::optional<NfseDpsModel> dps;
    std::optional<NfseModel> nfse;
    std::optional<QString> ordemServicoId;
    int initialTabIndex = 0;
  };
  // What the modal shows once the missing records were looked up.
  struct Dados {
    std::optional<EmpresaModel> empresa;
    std::optional<NfseModel> nfse;
    std::optional<NfseDpsModel> dps;
    QString xmlEscolha = QStringLiteral("NFSE");
  };
  static Dados completar(const std::optional<EmpresaModel>& empresa, const Opcoes& opcoes);
  // The XML shown for a choice ("NFSE" or "DPS").
  static QString xmlAtivo(const Dados& d, const QString& escolha);

  static AppOverlayDialog* exibir(QWidget* tela, const std::optional<EmpresaModel>& empresa, const Opcoes& opcoes);
};
