#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "models/fiscal_documento_model.h"

struct VendaModel;

// The result of a fiscal emission.
struct ResultadoEmissaoDocumentoFiscal {
  bool sucesso = false;
  bool autorizado = false;
  bool contingenciaOffline = false;
  QString codigo;  // "AUTORIZADA", "REJEITADA", "CONTINGENCIA", "BLOQUEADO", "INDISPONIVEL"...
  QString mensagem;
  std::optional<FiscalDocumentoModel> documento;
  std::optional<QString> protocolo;
  std::optional<QString> chaveAcesso;
};

struct OpcoesEmissaoNfce {
  std::optional<QString> destinatarioCpfCnpj;
  std::optional<QString> destinatarioNome;
  std::optional<QString> destinatarioUf;
  std::optional<QString> destinatarioIndicadorIe;
  std::function<void(int passo, const QString& texto)> onProgressoFiscal;
};

// NF-e and NFC-e emission. Least form until the fiscal emission lands: nothing is
// emitted, every request answers that fiscal emission is not available.
class FiscalDocumentService {
 public:
  static FiscalDocumentService& instance();
  virtual ~FiscalDocumentService() = default;

  virtual bool isNfceEmProcessamento(const QString& vendaId) const;
  virtual bool isNfeEmProcessamento(const QString& vendaId) const;
  virtual ResultadoEmissaoDocumentoFiscal processarEmissaoNfceCompleta(const VendaModel& venda,
                                                                       const OpcoesEmissaoNfce& opcoes = {});

 protected:
  FiscalDocumentService() = default;
};
