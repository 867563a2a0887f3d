// Registers the offline worker when the page is served over the web. Inside
// the desktop window the page comes from the program itself and needs none.
(function () {
  var web = location.protocol === "https:" || location.protocol === "http:";
  if (!web || !("serviceWorker" in navigator)) return;
  window.addEventListener("load", function () {
    navigator.serviceWorker.register("/sw.js", { scope: "/" }).catch(function () {
      // Without a worker the page still works online.
    });
  });
})();
