@echo off
rem The demo: the DMS stand-in serves the demo plant, kodrunx generates the demo PLC through the CODESYS
rem stand-in, and the project written is summarised. Everything it started is stopped at the end.
rem
rem   demo.cmd [kodrunx options]
rem
rem KODRUNX_PORT and KODRUNX_DMS_PORT choose the ports (default 18080 and 19020).
setlocal
set "here=%~dp0"
cd /d "%here%bin"
if errorlevel 1 exit /b 1
if "%KODRUNX_PORT%"=="" set KODRUNX_PORT=18080
if "%KODRUNX_DMS_PORT%"=="" set KODRUNX_DMS_PORT=19020
set "run=%here%demo-run"
if not exist "%run%" mkdir "%run%"
rem The demo's IO mapping document goes where a generation of the demo plant looks for it.
if not exist "%here%proj\DemoPlant\cfg" mkdir "%here%proj\DemoPlant\cfg"
copy /y "%here%share\kodrunx\demo\iomapping\PLC1_IOMapping.yaml" "%here%proj\DemoPlant\cfg\" >nul

start "kodrunx-dms-sim" /b kodrunx-dms-sim.exe -port %KODRUNX_DMS_PORT% -plant "%here%share\kodrunx\demo\plant.json" -log "%run%\dms-requests.log" >"%run%\dms.out" 2>"%run%\dms.err"
start "kodrunx" /b kodrunx.exe -ip 127.0.0.1 -port %KODRUNX_PORT% -project "%here%proj" -log-path "%run%\kodrunx.log" %* >"%run%\kodrunx.out" 2>"%run%\kodrunx.err"

echo {"platform": "CODESYS", "name": "PLC1", "ip": "10.0.0.2", "subnet": "255.255.255.0", "gateway": "10.0.0.1",>"%run%\request.json"
echo  "port": 11740, "plcType": "DemoControl S", "protocol": "Modbus", "libraryName": "NorvikLib",>>"%run%\request.json"
echo  "libraryVersion": "1.0.0", "source": {"endpoint": "http://127.0.0.1:%KODRUNX_DMS_PORT%/json_data"}}>>"%run%\request.json"

echo demo: generating the demo PLC (POST http://127.0.0.1:%KODRUNX_PORT%/v1/platforms/generatePLC)
kodrunx-client.exe --await http://127.0.0.1:%KODRUNX_DMS_PORT%/json_data --await http://127.0.0.1:%KODRUNX_PORT%/v1/platforms --service http://127.0.0.1:%KODRUNX_PORT% --request "%run%\request.json" --projects "%here%proj"
set status=%errorlevel%
if not "%status%"=="0" echo demo: the generation failed; the service's log is %run%\kodrunx.log

rem Ending kodrunx ends the CODESYS stand-in it started with it.
taskkill /f /im kodrunx.exe >nul 2>&1
taskkill /f /im kodrunx-dms-sim.exe >nul 2>&1
echo demo: stopped what the demo started
exit /b %status%
