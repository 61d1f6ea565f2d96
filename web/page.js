// Island Heist's page: the loading bar while the game and its content download, the saved progress read
// from IndexedDB before the game starts (src/browser/browser_store.cpp writes it), sound from the first
// touch on (browsers allow a page sound only after the player touched it), and a clear message when the
// game cannot start.
"use strict";

(function () {
  var loading = document.getElementById("loading");
  var bar = document.getElementById("bar");
  var statusLine = document.getElementById("status");
  var failure = document.getElementById("failure");

  function showFailure(text) {
    loading.style.display = "flex";
    document.getElementById("track").style.display = "none";
    statusLine.textContent = "The game cannot start";
    failure.style.display = "block";
    failure.textContent = text;
    document.title = "Island Heist: failed";
  }

  // The saved progress: the database is opened and its record read before main runs, so that the store's
  // reads need no waiting.
  function openProgress() {
    Module.addRunDependency("progress");
    var boot = Module.heistStore = {db: null, database: null, problem: "", heldElsewhere: false};
    var done = function () { Module.removeRunDependency("progress"); };
    // One tab plays on a profile's progress at a time, as one game on a save file: the tab holds a lock for
    // as long as it lives, and a second tab is told the first has it (each would write its own table over
    // the other's).
    if (navigator.locks && navigator.locks.request) {
      navigator.locks.request("island-heist-progress", {ifAvailable: true}, function (lock) {
        if (!lock) {
          boot.heldElsewhere = true;
          done();
          return undefined;
        }
        openDatabase(boot, done);
        return new Promise(function () {});  // held until the tab closes
      }).catch(function () { openDatabase(boot, done); });
    } else {
      openDatabase(boot, done);
    }
  }

  function openDatabase(boot, done) {
    var request;
    try {
      request = window.indexedDB.open("island-heist", 1);
    } catch (e) {
      boot.problem = String(e && e.name ? e.name : e);
      done();
      return;
    }
    request.onupgradeneeded = function () {
      var db = request.result;
      if (!db.objectStoreNames.contains("progress")) db.createObjectStore("progress");
      if (!db.objectStoreNames.contains("aside")) db.createObjectStore("aside");
    };
    request.onerror = function () {
      boot.problem = request.error ? request.error.name + ": " + request.error.message : "cannot open";
      done();
    };
    // Only while another tab holds an older version of the database open; this one waits for it.
    request.onblocked = function () { console.warn("Saved progress: waiting for another tab of the game to close"); };
    request.onsuccess = function () {
      var db = request.result;
      var read = db.transaction(["progress"], "readonly").objectStore("progress").get("progress");
      read.onsuccess = function () {
        boot.db = db;
        boot.database = typeof read.result === "string" ? read.result :
                        read.result === undefined ? null : JSON.stringify(read.result);
        done();
      };
      read.onerror = function () {
        boot.problem = read.error ? read.error.name + ": " + read.error.message : "cannot read";
        done();
      };
    };
  }

  // Sound starts with the first touch, click or key.
  function startSound() {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    if (!Module.heistAudio) {
      try {
        Module.heistAudio = {context: new Context({latencyHint: "interactive"}), next: 0};
      } catch (e) {
        return;
      }
    }
    if (Module.heistAudio.context.state !== "running") Module.heistAudio.context.resume();
  }
  ["pointerdown", "touchend", "keydown"].forEach(function (name) {
    window.addEventListener(name, startSound, {capture: true, passive: true});
  });
  document.addEventListener("visibilitychange", function () {
    var a = Module.heistAudio;
    if (!a) return;
    if (document.hidden) a.context.suspend();
    else a.context.resume();
  });

  // The loading bar covers both downloads: the program (heist.wasm) and the content (heist.data).
  var progress = {wasm: [0, 0], data: [0, 0]};
  function showProgress() {
    var done = progress.wasm[0] + progress.data[0], total = progress.wasm[1] + progress.data[1];
    if (total > 0) bar.style.width = Math.min(100, Math.round(100 * done / total)) + "%";
  }

  // Fetches the program with its progress shown, then compiles it.
  function instantiateWasm(imports, receive) {
    fetch("heist.wasm").then(function (response) {
      if (!response.ok) throw new Error("heist.wasm: " + response.status + " " + response.statusText);
      var total = Number(response.headers.get("Content-Length")) || 0;
      if (!response.body || !total) return response.arrayBuffer();
      progress.wasm = [0, total];
      var reader = response.body.getReader(), parts = [], got = 0;
      var pump = function () {
        return reader.read().then(function (r) {
          if (r.done) {
            var all = new Uint8Array(got), at = 0;
            parts.forEach(function (p) { all.set(p, at); at += p.length; });
            return all.buffer;
          }
          parts.push(r.value);
          got += r.value.length;
          progress.wasm[0] = Math.min(got, total);
          showProgress();
          return pump();
        });
      };
      return pump();
    }).then(function (bytes) {
      return WebAssembly.instantiate(bytes, imports);
    }).then(function (result) {
      receive(result.instance, result.module);
    }).catch(function (e) {
      showFailure("The game could not be loaded: " + (e && e.message ? e.message : e));
    });
    return {};
  }

  var errors = [];
  var Module = window.Module = {
    canvas: document.getElementById("canvas"),
    preRun: [openProgress],
    print: function (text) { console.log(text); },
    printErr: function (text) {
      console.error(text);
      errors.push(text);
      if (errors.length > 20) errors.shift();
    },
    instantiateWasm: instantiateWasm,
    // The content package reports "Downloading data... (loaded/total)".
    setStatus: function (text) {
      var m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || "");
      if (m && Number(m[2]) > 0) {
        progress.data = [Number(m[1]), Number(m[2])];
        showProgress();
        statusLine.textContent = "Loading the island...";
      } else if (text) {
        statusLine.textContent = text.replace(/\.\.\..*/, "...");
      }
    },
    heistStarted: function () {
      bar.style.width = "100%";
      loading.style.display = "none";
      document.title = "Island Heist";
      window.heistStartedAt = performance.now();
    },
    heistFailed: function (message) { showFailure(message); },
    onAbort: function (what) { showFailure(errors.join("\n") || String(what)); },
    // The page's tests read the game's state through this.
    heistState: function () {
      var p = Module._heist_state_json();
      var text = Module.UTF8ToString(p);
      Module._heist_free(p);
      return JSON.parse(text);
    }
  };

  if (typeof WebAssembly !== "object") {
    showFailure("This browser cannot run WebAssembly.");
    return;
  }
  var script = document.createElement("script");
  script.src = "heist.js";
  script.onerror = function () { showFailure("heist.js could not be loaded."); };
  document.body.appendChild(script);
})();
