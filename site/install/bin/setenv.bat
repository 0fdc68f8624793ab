rem Set-up script of the development environment: the environment a project opens with.
@echo off
set QNCPPMAIN=%1
set PATH=%QNCPPMAIN%\bin;%PATH%
set INCLUDE=%QNCPPMAIN%\include;%INCLUDE%
set LIB=%QNCPPMAIN%\lib;%LIB%
