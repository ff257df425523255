#pragma once

#include <QString>

class DatabaseExecutor;

// The one check every road that pays a return's refund passes (the drawer, the payable paid
// from an account): while a cancellation of the return's sale runs, waits to be reconciled or
// stopped part-way, or while the sale's card is being refunded, was refunded or its refund is in
// doubt, the card's refund gives that money back, and paying the return as well would pay it
// twice. The sale's row is held first, so a cancellation starting at the same moment waits for
// this payment (and then sees it) or this payment waits for the cancellation's record.
class ReembolsoDeDevolucaoTrava {
 public:
  // Throws the Portuguese refusal, inside the caller's transaction; nothing is written here
  // but the hold on the sale's row.
  static void conferir(DatabaseExecutor& tx, const QString& devolucaoId);
};
