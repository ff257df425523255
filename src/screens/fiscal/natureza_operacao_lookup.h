#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "models/catalogo_item_model.h"
#include "models/natureza_operacao_model.h"

class Database;

// The picker of natures of operation: search, movement chips ("SAIDA" at first) and the
// list of at most 50 active NF-e natures; answers the tapped nature, or nothing.
namespace NaturezaOperacaoLookupModal {
void exibir(QWidget* contexto, const std::optional<NaturezaOperacaoModel>& atual,
            std::function<void(std::optional<NaturezaOperacaoModel>)> resultado,
            std::shared_ptr<Database> database = {});
}

// The CFOP search of a nature's form: at most 30 active CFOPs of the movement type.
namespace BuscaCfopModal {
void exibir(QWidget* contexto, const QString& tipoMovimento,
            std::function<void(std::optional<CatalogoItemModel>)> resultado, std::shared_ptr<Database> database = {});
}

// The form field that shows the chosen nature and opens the picker.
class NaturezaOperacaoFormField : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(NaturezaOperacaoFormField)

 public:
  NaturezaOperacaoFormField(const std::optional<NaturezaOperacaoModel>& atual,
                            std::function<void(const NaturezaOperacaoModel&)> onChanged,
                            std::function<void()> onGerenciar, QWidget* parent = nullptr);
  void abrir();

 private:
  std::optional<NaturezaOperacaoModel> atual_;
  std::function<void(const NaturezaOperacaoModel&)> onChanged_;
};
