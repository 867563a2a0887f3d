// The open ledger through the page's own bridge, as the money screens use it:
// the flows change and read it before those screens exist.
export function bridgeCall(driver, name, args = {}) {
  return driver
    .executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       window.quavel.call(arguments[0], arguments[1]).then(
         (value) => done({ ok: true, value }),
         (error) => done({ ok: false, error: String(error && error.message) }));`,
      name,
      args,
    )
    .then((answer) => {
      if (!answer.ok) throw new Error(`${name} failed: ${answer.error}`);
      return answer.value;
    });
}

export const expense = (title) => ({ title, amount: 3.5, date: '2026-12-01', time: '09:30', type: 'expense', walletId: '0' });

export async function addTransaction(driver, title) {
  const { viewId } = await bridgeCall(driver, 'store.open');
  await bridgeCall(driver, 'store.addTransaction', { viewId, transaction: expense(title) });
  await bridgeCall(driver, 'store.close', { viewId });
}

export async function transactionTitles(driver) {
  const { viewId } = await bridgeCall(driver, 'store.open');
  const page = await bridgeCall(driver, 'store.transactions', { viewId, limit: 100 });
  await bridgeCall(driver, 'store.close', { viewId });
  return page.items.map((row) => row.title);
}
